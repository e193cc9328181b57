// pnvlwin.htm: the plain bulletin as a web page, for boards that publish their standings.
#include <string>

#include "app/maint_commands.h"
#include "app/maint_text.h"

namespace app {

std::string bulletin_html(const std::string& plain_bulletin, int month, int year) {
  const std::string title =
      "KEGMOOT PINVALE: Monthly Champions, " + engine::format_month_year(year, month);
  std::string page;
  page += "<!DOCTYPE html>\r\n";
  page += "<html lang=\"en\">\r\n";
  page += "<head>\r\n";
  page += "<meta charset=\"utf-8\">\r\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
  page += "<title>" + html_text(title) + "</title>\r\n";
  page += "<style>body{background:#000;color:#aaa}pre{font-family:monospace}</style>\r\n";
  page += "</head>\r\n";
  page += "<body>\r\n";
  page += "<pre>\r\n";
  // Line by line, so the CR LF ends stay line ends while every other byte becomes its glyph.
  std::size_t start = 0;
  while (start < plain_bulletin.size()) {
    std::size_t end = plain_bulletin.find("\r\n", start);
    if (end == std::string::npos) end = plain_bulletin.size();
    page += html_text(std::string_view(plain_bulletin).substr(start, end - start));
    page += "\r\n";
    start = end + 2;
  }
  page += "</pre>\r\n";
  page += "</body>\r\n";
  page += "</html>\r\n";
  return page;
}

}  // namespace app
