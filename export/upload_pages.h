#pragma once
// The video sites the upload panel sends the user to, and their upload
// pages. Nothing is uploaded by the program; the browser does the rest.
#include <array>

namespace kuvo::exporter {

struct UploadPage {
  const char* service;  // as the button shows it
  const char* address;
};

inline constexpr std::array<UploadPage, 3> kUploadPages = {{
    {"Youtube", "https://www.youtube.com/upload"},
    {"Facebook", "https://www.facebook.com/video/upload"},
    {"Youku", "https://upload.youku.com/"},
}};

}  // namespace kuvo::exporter
