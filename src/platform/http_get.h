#pragma once
#include <string>

namespace tam::platform {

// What a GET request came to.
struct HttpGetResult {
  bool answered = false;  // the server sent an HTTP answer (see status)
  long status = 0;        // its HTTP status when answered
  std::string error;      // why there is no answer (a short text without the URL), else ""
};

// Sends GET `url` (http:// or https:// only; HTTPS verified against the system's certificates)
// with the user agent `agent`, HTTP/1.0, no other headers and no body, giving up after
// `timeout_seconds` in all. Blocks: call it off the frame loop. The URL is never logged.
HttpGetResult HttpGet(const std::string& url, const std::string& agent, long timeout_seconds);

// Sends POST `url` with the form body `form` (application/x-www-form-urlencoded, already
// encoded), otherwise as HttpGet (HTTP/1.0, the agent, the time limit). Blocks. Neither the URL
// nor the body is ever logged.
HttpGetResult HttpPostForm(const std::string& url, const std::string& form, const std::string& agent,
                           long timeout_seconds);

}  // namespace tam::platform
