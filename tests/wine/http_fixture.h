// The local HTTP test server (tests/http_server.py, started by CTest) and a
// credential in the Credential Manager, for the tests that download.
#pragma once

#include <windows.h>

#include <wincred.h>
#include <wininet.h>

#include <cstdio>
#include <string>

#include "harness.h"

namespace harness {

// The bodies and the account that the server knows.
inline const std::string kOkBody("kivo template\r\n\x00\x01\x02\x7f\x80\xe4\xf6\xff end\n", 28);
inline const std::string kGoodBody = "good body";
// The password of every account (/basic/USER/...).
inline const std::string kPassword = "p\xE4ss:w0rd";

struct Server {
    int port = 0;
    int closedPort = 0;  // nothing listens there
};

inline const Server& TheServer() {
    static const Server server = [] {
        Server s;
        const std::string state = ReadFileBytes(EnvPath("KIVO_HTTP_STATE"));
        if (std::sscanf(state.c_str(), "%d %d", &s.port, &s.closedPort) != 2) s.port = s.closedPort = 0;
        return s;
    }();
    return server;
}

inline std::string UrlOf(const std::string& path, int port = TheServer().port) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// What the server saw for a path: "count=N", then the last request line and
// its headers. Fetched with WinINet directly, not with the code under test.
inline std::string ServerStats(const std::string& path) {
    HINTERNET root = InternetOpenA("kivo-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET file = InternetOpenUrlA(root, UrlOf("/_stats" + path).c_str(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && InternetReadFile(file, buffer, sizeof buffer, &read) && read > 0) text.append(buffer, read);
    if (file) InternetCloseHandle(file);
    InternetCloseHandle(root);
    return text;
}

inline int RequestCount(const std::string& path) {
    int count = -1;
    std::sscanf(ServerStats(path).c_str(), "count=%d", &count);
    return count;
}

// A generic credential in the Credential Manager for the time of a test, as
// cmdkey writes it (password as UTF-16 text).
class StoredCredential {
public:
    StoredCredential(const std::string& target, const std::string& user, const std::string& password)
        : target_(target) {
        std::wstring wideTarget = Widen(target), wideUser = Widen(user), widePassword = Widen(password);
        CREDENTIALW cred{};
        cred.Type = CRED_TYPE_GENERIC;
        cred.TargetName = wideTarget.data();
        cred.UserName = wideUser.data();
        cred.CredentialBlob = reinterpret_cast<BYTE*>(widePassword.data());
        cred.CredentialBlobSize = static_cast<DWORD>(widePassword.size() * sizeof(wchar_t));
        cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
        written_ = CredWriteW(&cred, 0) != FALSE;
    }
    ~StoredCredential() { CredDeleteW(Widen(target_).c_str(), CRED_TYPE_GENERIC, 0); }
    StoredCredential(const StoredCredential&) = delete;
    StoredCredential& operator=(const StoredCredential&) = delete;
    bool Written() const { return written_; }

private:
    static std::wstring Widen(const std::string& text) {
        std::wstring wide(text.size() + 1, L'\0');
        const int len = MultiByteToWideChar(1252, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
        wide.resize(len > 0 ? static_cast<size_t>(len - 1) : 0);
        return wide;
    }
    std::string target_;
    bool written_ = false;
};

}  // namespace harness
