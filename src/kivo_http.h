// Platform-free parts of the template download: how a URL is shown without
// its credentials, where the template server's credentials are kept, and
// which HTTP answers count as a failed transfer.
#pragma once

#include <string>
#include <string_view>

namespace kivo {

// The URL with the user name and password of its authority ("user:password@")
// replaced by "***:***@" ("***@" when only a user name is given), for every
// place the URL is shown or logged. Other URLs come back unchanged.
std::string MaskUrlCredentials(std::string_view url);

// The URL without any user name and password, for records that outlive the
// download (the file's origin).
std::string StripUrlCredentials(std::string_view url);

// Name of the generic credential in the Windows Credential Manager that holds
// the user name and password for a template server: "kivo:" and the host name
// in lower case, without port ("kivo:mallar.example.se").
std::string CredentialTargetFor(std::string_view host);

// 401 and 407: the server wants credentials it did not get or did not accept.
bool IsAuthenticationStatus(int status);

// An answer that fails the transfer (and so is tried again): 400 and above,
// except the authentication answers, which end the download at once.
bool IsFailureStatus(int status);

}  // namespace kivo
