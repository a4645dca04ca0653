// The template download on WinINet.
//
// WinINet's calls block, and the window must keep answering (repaint, DDE)
// while a template arrives, so each request runs on a worker thread of its
// own and the window's thread waits for it in a message wait. Everything the
// worker touches lives in a Transfer that both sides share: after an abandon
// the caller returns at once and the worker finishes on its own, touching
// nothing of the caller's.
#include "kivo_http_win.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>
#include <wincred.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "kivo_http.h"
#include "uKivo.h"
#include "uLog.h"
#include "win_util.h"

namespace {

constexpr DWORD kPumpInterval = 250;  // ms between message pumps while a transfer runs
constexpr DWORD kReadChunk = 1024 * 1024;
constexpr size_t kMinDirectRead = 64 * 1024;
// Room reserved from the announced length, at most: a larger body still
// arrives, growing as it comes, but an announcement alone claims no more.
constexpr size_t kMaxReserve = 256 * 1024 * 1024;
constexpr int kMaxAttempts = 3;

// Identifies the program to the attachment services, which keep per-client
// settings under it.
constexpr GUID kAttachmentClient = {0xa68bf7ed, 0x26ff, 0x49c1, {0xa1, 0xf7, 0xd6, 0xbf, 0xfb, 0xf2, 0x82, 0x78}};

// WinINet's errors have their texts in wininet.dll, not in the system's table.
std::string InternetMessage(DWORD error) {
    const std::string text = win::MessageText(error, GetModuleHandleA("wininet.dll"));
    return text.empty() ? win::SystemMessage(error) : text;
}

std::string HexCode(HRESULT hr) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// A user name and password that are wiped from memory when they go.
struct Credentials {
    std::wstring user;
    std::wstring password;
    Credentials() = default;
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    ~Credentials() {
        SecureZeroMemory(user.data(), user.size() * sizeof(wchar_t));
        SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    }
    bool Empty() const { return user.empty() && password.empty(); }
};

// The generic credential for a host; cmdkey and the credential dialogs store
// the password as UTF-16 text.
bool ReadStoredCredentials(const std::string& host, Credentials& out) {
    const std::wstring target = win::Widen(kivo::CredentialTargetFor(host));
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &cred)) return false;
    if (cred->UserName) out.user = cred->UserName;
    if (cred->CredentialBlob && cred->CredentialBlobSize >= sizeof(wchar_t))
        out.password.assign(reinterpret_cast<const wchar_t*>(cred->CredentialBlob),
                            cred->CredentialBlobSize / sizeof(wchar_t));
    while (!out.password.empty() && out.password.back() == L'\0') out.password.pop_back();
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    return !out.Empty();
}

struct UrlParts {
    std::string scheme, host, user, password, pathAndQuery;
    INTERNET_PORT port = 0;
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
};

bool CrackUrl(const std::string& url, UrlParts& parts) {
    URL_COMPONENTSA c{};
    c.dwStructSize = sizeof c;
    c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength = c.dwUrlPathLength =
        c.dwExtraInfoLength = 1;  // pointers into url, no copies
    if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
    const auto part = [](const char* p, DWORD len) { return p ? std::string(p, len) : std::string(); };
    parts.scheme = part(c.lpszScheme, c.dwSchemeLength);
    parts.host = part(c.lpszHostName, c.dwHostNameLength);
    parts.user = part(c.lpszUserName, c.dwUserNameLength);
    parts.password = part(c.lpszPassword, c.dwPasswordLength);
    parts.pathAndQuery = part(c.lpszUrlPath, c.dwUrlPathLength) + part(c.lpszExtraInfo, c.dwExtraInfoLength);
    if (parts.pathAndQuery.empty()) parts.pathAndQuery = "/";
    parts.port = c.nPort;
    parts.kind = c.nScheme;
    return true;
}

// One GET, shared by the waiting caller and the worker that performs it.
struct Transfer {
    explicit Transfer(std::string u) : url(std::move(u)) {}

    const std::string url;
    const win::unique_handle finished{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> abandoned{false};

    // Results, complete once finished is signalled.
    DWORD error = 0;  // WinINet or system error of a failed transfer
    int status = 0;
    std::string reason;
    std::string body;
    std::string location;

    // The root handle is closed by whichever side takes it: the caller to
    // abandon (which closes every handle below it and ends blocking calls on
    // Windows), or the worker at the end. Once the caller has taken it, the
    // worker must not close the handles below it: their values may already
    // name other handles.
    std::mutex mutex;
    HINTERNET root = nullptr;

    void Abandon() {
        abandoned = true;
        std::lock_guard<std::mutex> lock(mutex);
        if (root) InternetCloseHandle(std::exchange(root, nullptr));
    }
    bool SetRoot(HINTERNET handle) {
        std::lock_guard<std::mutex> lock(mutex);
        if (abandoned) {
            InternetCloseHandle(handle);
            return false;
        }
        root = handle;
        return true;
    }
    void Close(HINTERNET handle) {
        std::lock_guard<std::mutex> lock(mutex);
        if (root && handle) InternetCloseHandle(handle);
    }
};

// A handle below the root, closed through the transfer's rule.
class ChildHandle {
public:
    ChildHandle(Transfer& t, HINTERNET h) : t_(t), h_(h) {}
    ~ChildHandle() { t_.Close(h_); }
    ChildHandle(const ChildHandle&) = delete;
    ChildHandle& operator=(const ChildHandle&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    Transfer& t_;
    HINTERNET h_;
};

std::string QueryText(HINTERNET request, DWORD info) {
    DWORD size = 256;
    std::string text(size, '\0');
    if (!HttpQueryInfoA(request, info, text.data(), &size, nullptr)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        text.assign(size, '\0');
        if (!HttpQueryInfoA(request, info, text.data(), &size, nullptr)) return {};
    }
    text.resize(size);
    return text;
}

std::string QueryUrl(HINTERNET request) {
    DWORD size = 1024;
    std::string text(size, '\0');
    if (!InternetQueryOptionA(request, INTERNET_OPTION_URL, text.data(), &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        text.assign(size, '\0');
        if (!InternetQueryOptionA(request, INTERNET_OPTION_URL, text.data(), &size)) return {};
    }
    text.resize(strnlen(text.c_str(), size));
    return text;
}

// Reads the body into its place, reserved from the announced length, so that
// a large template is neither copied nor held twice while it grows; reads
// that find no room left there go through a buffer of their own.
bool ReadAnswer(Transfer& t, HINTERNET request, std::string* body) {
    if (body) {
        DWORD length = 0, size = sizeof length;
        if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
            body->reserve(std::min<size_t>(length, kMaxReserve));
    }
    std::string buffer;
    for (;;) {
        if (t.abandoned) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            return false;
        }
        const size_t room = body ? body->capacity() - body->size() : 0;
        DWORD read = 0;
        BOOL ok = FALSE;
        DWORD error = 0;
        if (room >= kMinDirectRead) {
            const size_t used = body->size();
            const DWORD want = static_cast<DWORD>(std::min<size_t>(room, kReadChunk));
            body->resize(used + want);  // within the capacity: no reallocation
            ok = InternetReadFile(request, body->data() + used, want, &read);
            error = GetLastError();
            body->resize(used + (ok ? read : 0));
        } else {
            if (buffer.empty()) buffer.resize(kReadChunk);
            ok = InternetReadFile(request, buffer.data(), kReadChunk, &read);
            error = GetLastError();
            if (ok && body) body->append(buffer, 0, read);
        }
        if (!ok) {
            SetLastError(error);
            return false;
        }
        if (read == 0) return true;
    }
}

// Credentials for the host that asked, which after a redirect may not be the
// host of the URL: those in the URL only go to the host the URL names.
bool FindCredentials(const UrlParts& asked, const std::string& answeredBy, Credentials& out) {
    UrlParts answering;
    if (!CrackUrl(answeredBy, answering)) answering = asked;
    if ((!asked.user.empty() || !asked.password.empty()) &&
        lstrcmpiA(asked.host.c_str(), answering.host.c_str()) == 0) {
        out.user = win::Widen(asked.user);
        out.password = win::Widen(asked.password);
        return true;
    }
    return ReadStoredCredentials(answering.host, out);
}

// Returns 0 or the error that ended the transfer.
DWORD Perform(Transfer& t) {
    UrlParts url;
    if (!CrackUrl(t.url, url)) return GetLastError();
    if (url.kind != INTERNET_SCHEME_HTTP && url.kind != INTERNET_SCHEME_HTTPS)
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;

    HINTERNET root = InternetOpenA(HttpCli::Agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!root) return GetLastError();
    if (!t.SetRoot(root)) return ERROR_INTERNET_OPERATION_CANCELLED;

    ChildHandle connection(
        t, InternetConnectA(root, url.host.c_str(), url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return GetLastError();
    // Always from the server: no cache read or write, no cookies, never a
    // dialog. Keep-alive because NTLM binds its handshake to one connection.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_KEEP_CONNECTION;
    if (url.kind == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    ChildHandle request(t, HttpOpenRequestA(connection.get(), "GET", url.pathAndQuery.c_str(), HttpCli::RequestVer,
                                            nullptr, nullptr, flags, 0));
    if (!request) return GetLastError();
    const std::string accept = std::string("Accept: ") + HttpCli::Accept + "\r\n";
    if (!HttpAddRequestHeadersA(request.get(), accept.c_str(), static_cast<DWORD>(accept.size()),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        return GetLastError();

    DWORD status = 0;
    bool credentialsSent = false;
    for (;;) {
        if (t.abandoned) return ERROR_INTERNET_OPERATION_CANCELLED;
        if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) return GetLastError();
        DWORD size = sizeof status;
        if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
            return GetLastError();
        // Some WinINet versions report a connection closed without any
        // answer as a request with status 0.
        if (status < 100 || status > 599) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (status != HTTP_STATUS_DENIED || credentialsSent) break;
        Credentials credentials;
        if (!FindCredentials(url, QueryUrl(request.get()), credentials)) break;
        // The refused answer's body goes first, so the connection can carry
        // the next request.
        if (!ReadAnswer(t, request.get(), nullptr)) return GetLastError();
        InternetSetOptionW(request.get(), INTERNET_OPTION_USERNAME, credentials.user.data(),
                           static_cast<DWORD>(credentials.user.size()));
        InternetSetOptionW(request.get(), INTERNET_OPTION_PASSWORD, credentials.password.data(),
                           static_cast<DWORD>(credentials.password.size()));
        credentialsSent = true;
    }
    t.status = static_cast<int>(status);
    t.reason = QueryText(request.get(), HTTP_QUERY_STATUS_TEXT);
    t.location = QueryUrl(request.get());
    if (kivo::IsFailureStatus(t.status) || kivo::IsAuthenticationStatus(t.status)) return 0;
    if (!ReadAnswer(t, request.get(), &t.body)) return GetLastError();
    return 0;
}

void RunTransfer(const std::shared_ptr<Transfer>& t) noexcept {
    try {
        t->error = Perform(*t);
    } catch (const std::bad_alloc&) {
        t->error = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        t->error = ERROR_INTERNET_INTERNAL_ERROR;
    }
    if (t->error) t->body.clear();
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        if (t->root) InternetCloseHandle(std::exchange(t->root, nullptr));
    }
    SetEvent(t->finished.get());
}

// Returns 0 or the system error; a file left half-written is removed.
DWORD SaveBody(const std::string& target, const std::string& body) {
    win::unique_hfile file(
        CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    size_t done = 0;
    while (done < body.size()) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(body.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), body.data() + done, part, &written, nullptr) || written != part) {
            const DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
            file.reset();
            DeleteFileA(target.c_str());
            return error;
        }
        done += written;
    }
    if (!CloseHandle(file.release())) {
        const DWORD error = GetLastError();
        DeleteFileA(target.c_str());
        return error;
    }
    return 0;
}

class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

// Gives the file the security zone of the place it came from, as a browser
// does with its downloads, so that the office program applies its policy for
// that zone to the template's macros; the attachment services also hand the
// file to the virus scanner. Returns the step that failed, or "".
std::string MarkWithSourceZone(const std::string& source, const std::string& target, HRESULT& hr) {
    ComScope com;
    win::com_ptr<IAttachmentExecute> attachment;
    hr = CoCreateInstance(CLSID_AttachmentServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAttachmentExecute,
                          attachment.put_void());
    if (FAILED(hr)) return "CoCreateInstance";
    if (FAILED(hr = attachment->SetClientGuid(kAttachmentClient))) return "SetClientGuid";
    if (FAILED(hr = attachment->SetLocalPath(win::Widen(target).c_str()))) return "SetLocalPath";
    if (FAILED(hr = attachment->SetSource(win::Widen(source).c_str()))) return "SetSource";
    if (FAILED(hr = attachment->Save())) return "Save";
    return {};
}

}  // namespace

bool HttpCli::Get(const std::string& url, DownloadHost& host) {
    statusCode_ = 0;
    reasonPhrase_.clear();
    rcvdData_.clear();
    location_.clear();
    const auto fail = [this](DWORD error) {
        statusCode_ = static_cast<int>(error);
        reasonPhrase_ = InternetMessage(error);
        return false;
    };
    if (host.Terminated()) return fail(ERROR_INTERNET_OPERATION_CANCELLED);

    std::shared_ptr<Transfer> transfer;
    try {
        transfer = std::make_shared<Transfer>(url);
        if (!transfer->finished) return fail(GetLastError());
        std::thread(RunTransfer, transfer).detach();
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::system_error&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }

    HANDLE finished = transfer->finished.get();
    for (;;) {
        const DWORD wait = MsgWaitForMultipleObjectsEx(1, &finished, kPumpInterval, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (wait == WAIT_OBJECT_0) break;
        host.ProcessMessages();
        if (host.Terminated()) {
            transfer->Abandon();
            return fail(ERROR_INTERNET_OPERATION_CANCELLED);
        }
        if (wait == WAIT_FAILED && WaitForSingleObject(finished, kPumpInterval) == WAIT_OBJECT_0) break;
    }

    if (transfer->error) return fail(transfer->error);
    statusCode_ = transfer->status;
    reasonPhrase_ = transfer->reason;
    location_ = transfer->location;
    if (kivo::IsFailureStatus(statusCode_)) return false;
    rcvdData_ = std::move(transfer->body);
    return true;
}

bool DownloadTemplate(const std::string& url, const std::string& target, DownloadHost& host) {
    host.ReportStatus("H\xE4mtar: " + kivo::MaskUrlCredentials(url));
    HttpCli client;
    for (int attempts = 0; attempts < kMaxAttempts;) {
        const bool answered = client.Get(url, host);
        host.ReportStatus(std::to_string(client.StatusCode()) + ": " + client.ReasonPhrase());
        if (!answered) {
            ++attempts;
            continue;
        }
        if (kivo::IsAuthenticationStatus(client.StatusCode())) return false;

        const std::string& body = client.RcvdData();
        if (LogLevel > 1) LogMessage("DataIn.Size=" + std::to_string(body.size()));
        if (const DWORD error = SaveBody(target, body)) {
            // Writing again would fail the same way; the answer itself was good.
            host.ReportStatus(std::to_string(error) + ": " + win::SystemMessage(error));
            return false;
        }
        // The zone is that of the server the body came from, after redirects;
        // the record keeps no credentials.
        const std::string source = kivo::StripUrlCredentials(client.Location().empty() ? url : client.Location());
        HRESULT hr = S_OK;
        const std::string failedStep = MarkWithSourceZone(source, target, hr);
        if (!failedStep.empty()) {
            if (LogLevel > 1) {
                const std::string text = win::MessageText(static_cast<DWORD>(hr), GetModuleHandleA("wininet.dll"));
                LogMessage("IAttachmentExecute::" + failedStep + " " + HexCode(hr) + (text.empty() ? "" : " " + text) +
                           ": " + target + " keeps no zone of origin");
            }
            // A virus scanner or the zone policy may remove the file; then
            // there is nothing for the job to open.
            if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
                host.ReportStatus(HexCode(hr) + ": " + InternetMessage(static_cast<DWORD>(hr)));
                return false;
            }
        }
        return true;
    }
    return false;
}
