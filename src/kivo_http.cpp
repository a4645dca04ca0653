#include "kivo_http.h"

#include "uLib.h"

namespace kivo {

namespace {

struct UserInfo {
    size_t begin = std::string_view::npos;  // first byte of "user[:password]"
    size_t end = 0;                         // position of the "@" that closes it
    bool hasPassword = false;
};

// The authority runs from after "scheme://" to the first "/", "?", "#" or
// "\" (WinINet reads a backslash as a path separator too); its user
// information is everything before the last "@" in it, as URL parsers take it.
UserInfo FindUserInfo(std::string_view url) {
    UserInfo info;
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return info;
    const size_t authority = scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#\\", authority);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    const size_t at = url.substr(0, authorityEnd).rfind('@');
    if (at == std::string_view::npos || at < authority) return info;
    info.begin = authority;
    info.end = at;
    info.hasPassword = url.substr(authority, at - authority).find(':') != std::string_view::npos;
    return info;
}

}  // namespace

std::string MaskUrlCredentials(std::string_view url) {
    const UserInfo info = FindUserInfo(url);
    if (info.begin == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, info.begin)) + (info.hasPassword ? "***:***" : "***") +
           std::string(url.substr(info.end));
}

std::string StripUrlCredentials(std::string_view url) {
    const UserInfo info = FindUserInfo(url);
    if (info.begin == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, info.begin)) + std::string(url.substr(info.end + 1));
}

std::string CredentialTargetFor(std::string_view host) { return "kivo:" + lib::LowerAscii(host); }

bool IsAuthenticationStatus(int status) { return status == 401 || status == 407; }

bool IsFailureStatus(int status) { return status >= 400 && !IsAuthenticationStatus(status); }

}  // namespace kivo
