// SPDX-License-Identifier: MIT
#include "fit/cma_es.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace boomforge {
namespace {

// Cyclic Jacobi: eigenvalues into d, eigenvectors into the columns of v (a is destroyed).
void JacobiEigen(std::vector<double>& a, size_t n, std::vector<double>& d, std::vector<double>& v) {
  // v starts as the identity and gathers each rotation, so its columns end as orthonormal
  // eigenvectors. a must be symmetric. The eigenvalues are not sorted, but d[i] belongs to column
  // i.
  v.assign(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) v[i * n + i] = 1.0;
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) off += a[p * n + q] * a[p * n + q];
    if (off < 1e-30) break;
    for (size_t p = 0; p < n; ++p) {
      for (size_t q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (std::fabs(apq) < 1e-300) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
        // The smaller root, so the rotation is at most 45 degrees. With both diagonal entries 2
        // and apq = 1, theta is 0, t is 1, c = s = 0.707, and the diagonal becomes 1 and 3.
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1);
        const double s = t * c;
        // Columns, then rows: together J^T A J, which zeroes the pair p, q and keeps a symmetric.
        // v takes the column rotation only.
        for (size_t k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
        for (size_t k = 0; k < n; ++k) {
          const double vkp = v[k * n + p], vkq = v[k * n + q];
          v[k * n + p] = c * vkp - s * vkq;
          v[k * n + q] = s * vkp + c * vkq;
        }
      }
    }
  }
  d.resize(n);
  for (size_t i = 0; i < n; ++i) d[i] = a[i * n + i];
}

}  // namespace

// Members are initialised in declaration order, so n_ reads the size of start before mean_ takes
// its contents. start must not be empty, since the rates divide by n.
CmaEs::CmaEs(std::vector<double> start, double sigma, uint64_t seed, int lambda)
    : n_(start.size()), mean_(std::move(start)), sigma_(sigma), random_(seed) {
  const double n = static_cast<double>(n_);
  // For n = 10 this gives 4 + floor(6.9) = 10 points, of which the best 5 become parents. A lambda
  // passed in must be at least 2 to leave a parent.
  lambda_ = lambda > 0 ? lambda : 4 + static_cast<int>(std::floor(3 * std::log(std::max(n, 1.0))));
  mu_ = lambda_ / 2;
  weights_.resize(static_cast<size_t>(mu_));
  for (int i = 0; i < mu_; ++i) weights_[static_cast<size_t>(i)] = std::log(mu_ + 0.5) - std::log(i + 1.0);
  const double sum = std::accumulate(weights_.begin(), weights_.end(), 0.0);
  double sumSquares = 0;
  for (double& w : weights_) {
    w /= sum;
    sumSquares += w * w;
  }
  // The number of equally weighted parents that would average out as much noise. Five parents get
  // weights of about 0.456, 0.271, 0.162, 0.085 and 0.026, so mueff_ is about 3.17.
  mueff_ = 1 / sumSquares;
  cc_ = (4 + mueff_ / n) / (n + 4 + 2 * mueff_ / n);
  cs_ = (mueff_ + 2) / (n + mueff_ + 5);
  c1_ = 2 / ((n + 1.3) * (n + 1.3) + mueff_);
  cmu_ = std::min(1 - c1_, 2 * (mueff_ - 2 + 1 / mueff_) / ((n + 2) * (n + 2) + mueff_));
  damps_ = 1 + 2 * std::max(0.0, std::sqrt((mueff_ - 1) / (n + 1)) - 1) + cs_;
  chiN_ = std::sqrt(n) * (1 - 1 / (4 * n) + 1 / (21 * n * n));
  pc_.assign(n_, 0.0);
  ps_.assign(n_, 0.0);
  C_.assign(n_ * n_, 0.0);
  B_.assign(n_ * n_, 0.0);
  D_.assign(n_, 1.0);
  for (size_t i = 0; i < n_; ++i) C_[i * n_ + i] = B_[i * n_ + i] = 1.0;
}

double CmaEs::Normal() {
  // Box-Muller on the generator's own bits, so that the draws are the same with every library.
  if (spareReady_) {
    spareReady_ = false;
    return spare_;
  }
  // The added half keeps u1 above zero, so its logarithm stays finite.
  const double u1 = (static_cast<double>(random_() >> 11) + 0.5) * 0x1.0p-53;
  const double u2 = static_cast<double>(random_() >> 11) * 0x1.0p-53;
  const double r = std::sqrt(-2 * std::log(u1));
  spare_ = r * std::sin(2 * M_PI * u2);
  spareReady_ = true;
  return r * std::cos(2 * M_PI * u2);
}

void CmaEs::UpdateEigen() {
  std::vector<double> a = C_;
  JacobiEigen(a, n_, D_, B_);
  // Rounding can leave an eigenvalue at or below zero. The floor keeps the root real and at least
  // 1e-10, because Tell divides by it.
  for (double& d : D_) d = std::sqrt(std::max(d, 1e-20));
  eigenGeneration_ = generation_;
}

const std::vector<std::vector<double>>& CmaEs::Ask() {
  // A decomposition costs O(n^3), so B_ and D_ may lag behind C_ when the rates are small. For n =
  // 10 and the default lambda the quotient truncates to 0, and max makes it every generation.
  const int every = std::max(1, static_cast<int>(1 / ((c1_ + cmu_) * static_cast<double>(n_) * 10)));
  if (eigenGeneration_ < 0 || generation_ - eigenGeneration_ >= every) UpdateEigen();
  points_.assign(static_cast<size_t>(lambda_), std::vector<double>(n_));
  steps_.assign(static_cast<size_t>(lambda_), std::vector<double>(n_));
  std::vector<double> z(n_);
  for (int k = 0; k < lambda_; ++k) {
    for (double& v : z) v = Normal();
    std::vector<double>& y = steps_[static_cast<size_t>(k)];
    for (size_t i = 0; i < n_; ++i) {
      double sum = 0;
      // B D z has covariance C. The step is kept without sigma, as Tell needs it in that form.
      for (size_t j = 0; j < n_; ++j) sum += B_[i * n_ + j] * D_[j] * z[j];
      y[i] = sum;
      points_[static_cast<size_t>(k)][i] = mean_[i] + sigma_ * sum;
    }
  }
  return points_;
}

void CmaEs::Tell(const std::vector<double>& costs) {
  std::vector<size_t> order(static_cast<size_t>(lambda_));
  std::iota(order.begin(), order.end(), size_t{0});
  // costs holds one value per point of the last Ask. The sort is stable so that equal costs, such
  // as those of failed renders, rank the same way in each run.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return costs[a] < costs[b]; });

  std::vector<double> yw(n_, 0.0);
  for (int i = 0; i < mu_; ++i) {
    const std::vector<double>& y = steps_[order[static_cast<size_t>(i)]];
    for (size_t j = 0; j < n_; ++j) yw[j] += weights_[static_cast<size_t>(i)] * y[j];
  }
  for (size_t j = 0; j < n_; ++j) mean_[j] += sigma_ * yw[j];

  // C^(-1/2) yw = B D^-1 B^T yw
  std::vector<double> t(n_, 0.0), invSqrt(n_, 0.0);
  for (size_t j = 0; j < n_; ++j) {
    double sum = 0;
    for (size_t i = 0; i < n_; ++i) sum += B_[i * n_ + j] * yw[i];
    t[j] = sum / D_[j];
  }
  for (size_t i = 0; i < n_; ++i) {
    double sum = 0;
    for (size_t j = 0; j < n_; ++j) sum += B_[i * n_ + j] * t[j];
    invSqrt[i] = sum;
  }
  const double csFactor = std::sqrt(cs_ * (2 - cs_) * mueff_);
  double psNorm = 0;
  for (size_t i = 0; i < n_; ++i) {
    ps_[i] = (1 - cs_) * ps_[i] + csFactor * invSqrt[i];
    psNorm += ps_[i] * ps_[i];
  }
  psNorm = std::sqrt(psNorm);
  ++generation_;
  const double n = static_cast<double>(n_);
  // The root corrects for ps_ having started at zero. While ps_ is unusually long, pc_ takes in no
  // new step, so that C_ does not stretch too fast along it.
  const bool hsig = psNorm / std::sqrt(1 - std::pow(1 - cs_, 2.0 * generation_)) / chiN_ < 1.4 + 2 / (n + 1);
  const double ccFactor = std::sqrt(cc_ * (2 - cc_) * mueff_);
  for (size_t i = 0; i < n_; ++i) pc_[i] = (1 - cc_) * pc_[i] + (hsig ? ccFactor * yw[i] : 0.0);

  // With the step left out of pc_, the rank-one term adds too little variance; the extra share of
  // the old C_ makes up for it.
  const double keep = 1 - c1_ - cmu_ + (hsig ? 0.0 : c1_ * cc_ * (2 - cc_));
  for (size_t i = 0; i < n_; ++i) {
    for (size_t j = 0; j <= i; ++j) {
      double rankMu = 0;
      for (int k = 0; k < mu_; ++k) {
        const std::vector<double>& y = steps_[order[static_cast<size_t>(k)]];
        rankMu += weights_[static_cast<size_t>(k)] * y[i] * y[j];
      }
      const double value = keep * C_[i * n_ + j] + c1_ * pc_[i] * pc_[j] + cmu_ * rankMu;
      C_[i * n_ + j] = C_[j * n_ + i] = value;
    }
  }
  // chiN_ is about the length ps_ has when steps are random. A longer path means steps that agree,
  // so sigma grows; a shorter one means they cancel, and it shrinks.
  sigma_ *= std::exp((cs_ / damps_) * (psNorm / chiN_ - 1));
  sigma_ = std::min(sigma_, 1.0);
}

}  // namespace boomforge
