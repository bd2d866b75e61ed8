// A signed program carries its Authenticode signature in a certificate table at the very end of
// its file, after everything else, the payload's archive included. The archive reader expects the
// archive to end the file, so it reads the image as it was before signing. Plain C++.
#pragma once

#include <string_view>

namespace pe {

// The image without the certificate table that its PE header names, when that table ends the
// file; otherwise (no PE, no table, a table elsewhere or past the end) the image whole.
std::string_view WithoutCertificateTable(std::string_view image);

}  // namespace pe
