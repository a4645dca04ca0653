// The template download: a small synchronous HTTP client on WinINet that keeps
// the calling thread's window messages flowing, and DownloadTemplate, which
// drives it for the document job.
#pragma once

#include <string>

// What the download needs from the window it runs in.
class DownloadHost {
public:
    virtual ~DownloadHost() = default;
    // One progress line, in the button-face colour.
    virtual void ReportStatus(const std::string& text) = 0;
    // Handles the window messages that are waiting.
    virtual void ProcessMessages() = 0;
    // True once the application has been asked to end.
    virtual bool Terminated() = 0;
};

// HTTP GET with the fixed settings of the program's template client. The
// request runs on a worker thread; the calling thread waits in a message
// wait, pumping the host's messages at least once a second, and abandons the
// transfer once the host is terminated.
//
// Authentication: the first request goes without credentials. On a 401 the
// client looks for credentials for the host that answered (after redirects):
// the user name and password in the URL, when it names that host, else the
// generic credential CredentialTargetFor(host) of the Windows Credential
// Manager (user name, and the password as UTF-16 text as cmdkey stores it).
// With credentials it sends the request once more, WinINet doing Basic or
// NTLM as the server asks; a second 401 is the answer.
class HttpCli {
public:
    static constexpr const char* Agent = "Mozilla/4.0 (compatible; ICS)";
    static constexpr const char* Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    static constexpr const char* RequestVer = "HTTP/1.0";

    // Performs one GET. False when the transfer failed (no connection,
    // time-out, protocol error), when it was abandoned, and for an answer of
    // 400 or more other than 401 and 407. After a transport failure or an
    // abandon the status code is the WinINet error number (12017 for the
    // abandon) and the reason its system message.
    bool Get(const std::string& url, DownloadHost& host);

    int StatusCode() const { return statusCode_; }
    const std::string& ReasonPhrase() const { return reasonPhrase_; }
    // Body of the last answer that did not fail; empty otherwise.
    const std::string& RcvdData() const { return rcvdData_; }
    // Where the last answer came from, after redirects.
    const std::string& Location() const { return location_; }

private:
    int statusCode_ = 0;
    std::string reasonPhrase_;
    std::string rcvdData_;
    std::string location_;
};

// Fetches url into the file target (created or overwritten): up to three
// attempts, one status line per attempt, true when an answer below 400 was
// saved. The saved file is marked with the zone of the server it came from.
bool DownloadTemplate(const std::string& url, const std::string& target, DownloadHost& host);
