/*
 * Stores the accepted edges as adjacency lists plus an edge list, and derives triangles lazily.
 * init resets everything, add_edge marks the cached triangle list stale, and triangles rebuilds it
 * from the edges on its next call.
 */
#include "lirn_edge_graph.h"

#include <algorithm>

void lirn_edge_graph::init(int n)
{
  // A negative count gives an empty graph.
  n_ = n < 0 ? 0 : n;
  adjacency_.assign(std::size_t(n_), std::vector<int>());
  edges_.clear();
  triangles_.clear();
  triangles_current_ = true;
}

bool lirn_edge_graph::has_edge(int a, int b) const
{
  if (a < 0 || a >= n_)
    return false;
  const std::vector<int>& adj = adjacency_[a];
  // A linear search through a's neighbours.
  return std::find(adj.begin(), adj.end(), b) != adj.end();
}

void lirn_edge_graph::add_edge(int a, int b)
{
  // Out-of-range and repeated edges are ignored, so each edge appears once in edges_ and once in
  // each adjacency list.
  if (a < 0 || a >= n_ || b < 0 || b >= n_ || has_edge(a, b))
    return;
  adjacency_[a].push_back(b);
  adjacency_[b].push_back(a);
  edges_.push_back(std::make_pair(a, b));
  triangles_current_ = false;
}

const std::vector<lirn_tri_vertices>& lirn_edge_graph::triangles()
{
  if (!triangles_current_)
    build_triangles();
  return triangles_;
}

namespace
{
bool same_nodes(const lirn_tri_vertices& t, int a, int b, int c)
{
  int s[3] = {t.v1, t.v2, t.v3};
  int u[3] = {a, b, c};
  std::sort(s, s + 3);
  std::sort(u, u + 3);
  return s[0] == u[0] && s[1] == u[1] && s[2] == u[2];
}
} // namespace

void lirn_edge_graph::build_triangles()
{
  triangles_.clear();
  for (const std::pair<int, int>& e : edges_)
  {
    const int a = e.first, b = e.second;
    // Every c joined to both a and b closes a triangle. The search through triangles_ drops the
    // same triangle when it is met again from its other two edges.
    for (int c : adjacency_[a])
    {
      if (!has_edge(b, c))
        continue;
      bool known = false;
      for (const lirn_tri_vertices& t : triangles_)
        if (same_nodes(t, a, b, c))
        {
          known = true;
          break;
        }
      if (!known)
        triangles_.push_back(lirn_tri_vertices(a, b, c));
    }
  }
}
