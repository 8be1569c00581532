#ifndef lirn_edge_graph_h_
#define lirn_edge_graph_h_
// lirn_edge_graph: the undirected graph of the edges accepted by the automatic triangulation,
// from which every set of three mutually joined points is listed as a triangle.

#include <utility>
#include <vector>

#include "lirn_tri_vertices.h"

class lirn_edge_graph
{
 public:
  lirn_edge_graph() = default;

  //: n nodes, no edges, no triangles.
  void init(int n);
  int n() const { return n_; }

  //: True when b is a neighbour of a (false for nodes outside 0 .. n-1).
  bool has_edge(int a, int b) const;
  //: Joins a and b unless they are joined already (or either lies outside 0 .. n-1): b is appended
  //  to the neighbours of a, a to those of b, and (a, b) to the edges.
  void add_edge(int a, int b);

  //: The neighbours of node a, in the order the edges were added.
  const std::vector<int>& neighbours(int a) const { return adjacency_[a]; }
  //: Every edge once, its ends in the order given to add_edge, in the order added.
  const std::vector<std::pair<int, int>>& edges() const { return edges_; }

  //: Every set of three mutually joined nodes, listed at the first edge that belongs to it: for
  //  each edge (a, b) and each neighbour c of a that is also a neighbour of b, the triangle
  //  (a, b, c) unless the list holds one with the same three nodes. Rebuilt when edges were added
  //  since init.
  const std::vector<lirn_tri_vertices>& triangles();

 private:
  void build_triangles();

  int n_ = 0;
  std::vector<std::vector<int>> adjacency_;
  std::vector<std::pair<int, int>> edges_;
  std::vector<lirn_tri_vertices> triangles_;
  bool triangles_current_ = true;
};

#endif // lirn_edge_graph_h_
