#pragma once

namespace rt {
// Installs the Qt implementations of the message box and the hourglass, and
// maps the fonts the forms name ("宋体", "Arial") onto installed fonts.
void installQtRuntime();
} // namespace rt
