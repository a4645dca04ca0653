#include "kivo_http.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    const char* masked;
    const char* stripped;
};

// Every URL that can carry a secret must lose it in both forms; everything
// else, including "@" outside the authority, must stay as it was.
const UrlCase kUrlCases[] = {
    {"http://user:secret@host/a.dot", "http://***:***@host/a.dot", "http://host/a.dot"},
    {"http://user@host:8080/a.dot", "http://***@host:8080/a.dot", "http://host:8080/a.dot"},
    {"https://u:p@host", "https://***:***@host", "https://host"},
    {"http://u:p@host?x=1", "http://***:***@host?x=1", "http://host?x=1"},
    {"http://u:p@host#f", "http://***:***@host#f", "http://host#f"},
    {"http://u:p@host\\mallar\\a.dot", "http://***:***@host\\mallar\\a.dot", "http://host\\mallar\\a.dot"},
    // A password with "@" in it: the last "@" of the authority closes it.
    {"http://u:p@ss@host/a", "http://***:***@host/a", "http://host/a"},
    {"http://:secret@host/a", "http://***:***@host/a", "http://host/a"},
    {"http://@host/a", "http://***@host/a", "http://host/a"},
    {"HTTP://U:P@HOST/A", "HTTP://***:***@HOST/A", "HTTP://HOST/A"},
    {"http://host/a@b.dot", "http://host/a@b.dot", "http://host/a@b.dot"},
    {"http://host/x?mail=a:b@c", "http://host/x?mail=a:b@c", "http://host/x?mail=a:b@c"},
    {"http://host:80/a.dot", "http://host:80/a.dot", "http://host:80/a.dot"},
    {"http://u:p@host/r?to=http://v:q@other/", "http://***:***@host/r?to=http://v:q@other/",
     "http://host/r?to=http://v:q@other/"},
    {"mallar/a.dot", "mallar/a.dot", "mallar/a.dot"},
    {"user:pw@host/a", "user:pw@host/a", "user:pw@host/a"},
    {"", "", ""},
    {"http://", "http://", "http://"},
    {"http://u:p@", "http://***:***@", "http://"},
};

TEST(UrlCredentials, MaskedAndStripped) {
    for (const UrlCase& c : kUrlCases) {
        EXPECT_EQ(kivo::MaskUrlCredentials(c.url), c.masked) << c.url;
        EXPECT_EQ(kivo::StripUrlCredentials(c.url), c.stripped) << c.url;
    }
}

TEST(UrlCredentials, CredentialTargetNamesTheHostInLowerCase) {
    EXPECT_EQ(kivo::CredentialTargetFor("Mallar.Example.SE"), "kivo:mallar.example.se");
    EXPECT_EQ(kivo::CredentialTargetFor("127.0.0.1"), "kivo:127.0.0.1");
}

TEST(HttpStatus, FailureAndAuthentication) {
    const struct {
        int status;
        bool failure;
        bool authentication;
    } cases[] = {
        {200, false, false}, {204, false, false}, {302, false, false}, {304, false, false}, {399, false, false},
        {400, true, false},  {401, false, true},  {403, true, false},  {404, true, false},  {406, true, false},
        {407, false, true},  {408, true, false},  {500, true, false},  {503, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kivo::IsFailureStatus(c.status), c.failure) << c.status;
        EXPECT_EQ(kivo::IsAuthenticationStatus(c.status), c.authentication) << c.status;
    }
}

}  // namespace
