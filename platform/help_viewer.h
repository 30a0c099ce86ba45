// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

class QWidget;

namespace boomforge {

// Opens the manual (an HTML file) at its contents in the program's own help
// window: a read-only rich-text view whose links work. A missing file is said
// plainly in the window. One help window per owner; opening again raises it.
void ShowHelp(QWidget* owner, const std::filesystem::path& manual);

}  // namespace boomforge
