// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace boomforge {

// Why a render went wrong, each reason named once. A refusal is found before
// the first sample: nothing is written. Any other failure lets the render
// write its whole file, which then does not count as up to date.
class RenderFailures {
 public:
  void Refuse(const std::string& reason) {
    refused_ = true;
    Add(reason);
  }
  void Fail(const std::string& reason) { Add(reason); }

  bool Refused() const { return refused_; }
  bool Any() const { return !reasons_.empty(); }
  std::string Text() const {
    std::string text;
    for (const std::string& r : reasons_) {
      if (!text.empty()) text += "; ";
      text += r;
    }
    return text;
  }

 private:
  void Add(const std::string& reason) {
    for (const std::string& r : reasons_) {
      if (r == reason) return;
    }
    reasons_.push_back(reason);
  }

  std::vector<std::string> reasons_;
  bool refused_ = false;
};

}  // namespace boomforge
