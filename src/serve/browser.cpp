/*
 * Builds a small page that sends the browser to url, with a link to click besides.
 */
#include "serve/browser.h"

namespace qvd::serve {

std::string RedirectPage(const std::string& url) {
  return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         url + "\">\n<title>62811cli serve</title>\n<a href=\"" + url + "\">62811cli serve</a>\n";
}

}  // namespace qvd::serve
