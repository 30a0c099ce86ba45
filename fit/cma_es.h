// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace boomforge {

// Covariance matrix adaptation (Hansen's (mu/mu_w, lambda)-CMA-ES). Ask for a generation of points,
// tell their costs in the same order; everything it does follows from the seed and the costs.
class CmaEs {
 public:
  CmaEs(std::vector<double> start, double sigma, uint64_t seed, int lambda = 0);

  int Lambda() const { return lambda_; }
  const std::vector<std::vector<double>>& Ask();
  void Tell(const std::vector<double>& costs);

  double Sigma() const { return sigma_; }
  const std::vector<double>& Mean() const { return mean_; }

 private:
  double Normal();
  void UpdateEigen();

  size_t n_;
  int lambda_, mu_;
  std::vector<double> weights_;
  double mueff_, cc_, cs_, c1_, cmu_, damps_, chiN_;
  std::vector<double> mean_;
  double sigma_;
  std::vector<double> pc_, ps_;
  std::vector<double> C_, B_, D_;  // C = B diag(D^2) B^T, row-major n x n
  std::vector<std::vector<double>> points_, steps_;
  std::mt19937_64 random_;
  int generation_ = 0;
  int eigenGeneration_ = -1;
  bool spareReady_ = false;
  double spare_ = 0;
};

}  // namespace boomforge
