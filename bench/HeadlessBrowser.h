// Debian's chromium, headless, showing one page until it is destroyed, as an operator's
// browser would keep it open. Its DevTools endpoint on loopback tells the page's title.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace bench {

class HeadlessBrowser {
public:
    static constexpr std::uint16_t kDevToolsPort = 9222;

    // Opens url with a new profile in the folder; throws when chromium does not come up.
    HeadlessBrowser(const std::string& url, const std::string& folder);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // The title of its page, as the page last set it; empty when it cannot be read.
    std::string Title() const;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace bench
