#pragma once

namespace vemb {
// Registers the windows of the application shell by class name.
void registerAppWindows();
} // namespace vemb
