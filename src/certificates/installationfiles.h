#pragma once
// What the certificates add to every installation: their two templates
// (wcdwzs.docx, wcrzs.docx), written by the provisioning and completed at
// start-up through the shell's registry of installation files.

namespace vemb {

// Registers the templates' writer with the shell (addInstallationFiles).
// Called once before an installation is made or opened: by the program's
// start, the benchmarks and the tests' fixtures.  A second call changes
// nothing.
void registerCertificateInstallationFiles();

} // namespace vemb
