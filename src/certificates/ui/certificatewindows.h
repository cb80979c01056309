#pragma once

namespace vemb {
// Registers w_cgzs_print.
void registerCertificateWindows();
// Documents are opened with the desktop's default application (the program
// calls this at start-up; tests install their own opener).
void openDocumentsOnDesktop();
} // namespace vemb
