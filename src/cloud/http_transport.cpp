/*
 * Runs one blocking request through libcurl. Perform checks the URL, then either passes the
 * request to the test responder or sets up a fresh handle whose callbacks fill the HttpResponse
 * directly. A refused URL or a failed transfer comes back as status 0 with an error text, while an
 * HTTP error status counts as an answer and leaves error empty. Curl is given pointers to the
 * request and to locals, so these have to outlive curl_easy_perform.
 */
#include "cloud/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace km {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void EnsureCurlGlobal() {
    // Transfers may start on several threads, and call_once makes the global setup run a single
    // time before any of them creates a handle.
    static std::once_flag once;
    std::call_once(once, [] { static CurlGlobal global; });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // Curl delivers a body in pieces, hence the append; returning any other count than it passed
    // would make it fail the transfer.
    return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    const std::string line(data, size * count);
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    // Curl passes one header line per call, status lines included. Other lines split at their
    // first colon, so a value may contain colons itself, and a repeated name keeps its last value.
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear(); // a new answer (after a 100 Continue or a redirect)
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        (*headers)[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return size * count;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    // A nonzero return makes curl end the transfer; a null flag means the caller gave no way to
    // stop it.
    return abort != nullptr && abort->load() ? 1 : 0;
}

// "scheme://host[:port]/..." -> host, without brackets.
std::string HostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return "";
    }
    std::string rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        rest = rest.substr(at + 1);
    }
    // An IPv6 address contains colons, so it is taken from its brackets before the port cut below:
    // "[::1]:80" gives "::1".
    if (!rest.empty() && rest.front() == '[') {
        return Lower(rest.substr(1, rest.find(']') - 1));
    }
    return Lower(rest.substr(0, rest.find(':')));
}

HttpTransport::Responder& TestResponder() {
    static HttpTransport::Responder responder;
    return responder;
}

} // namespace

void HttpTransport::SetResponderForTests(Responder responder) {
    TestResponder() = std::move(responder);
}

std::string HttpResponse::Header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

bool HttpTransport::IsLoopbackUrl(const std::string& url) {
    const std::string host = HostOf(url);
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // 127.x.x.x written as an address, not a name that merely begins with it.
    return host.rfind("127.", 0) == 0 && std::count(host.begin(), host.end(), '.') == 3 &&
           std::all_of(host.begin(), host.end(),
                       [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<std::string> HttpTransport::RefuseUrl(const std::string& url) {
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.rfind("https://", 0) == 0) {
        return HostOf(url).empty() ? std::optional<std::string>("the endpoint has no host") : std::nullopt;
    }
    if (lower.rfind("http://", 0) == 0) {
        if (IsLoopbackUrl(url)) {
            return std::nullopt;
        }
        return std::string("plain http is only allowed for an endpoint on this machine");
    }
    return std::string("the endpoint is not an http(s) address");
}

HttpResponse HttpTransport::Perform(const HttpRequest& request, const std::atomic<bool>* abort) {
    HttpResponse response;
    if (auto why = RefuseUrl(request.url)) {
        response.error = *why;
        return response;
    }
    if (TestResponder()) {
        return TestResponder()(request);
    }
    EnsureCurlGlobal();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        response.error = "cannot create a transfer";
        return response;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back as its own 3xx status. Following it would lead to an address that
    // RefuseUrl has not seen.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Curl reads a timeout of 0 as no limit, so the floor of 0.1 seconds keeps every request
    // bounded. The default 10 seconds gives 10000 ms in total, of which connecting may take 5000.
    const long timeoutMs = static_cast<long>(std::max(0.1, request.timeoutSeconds) * 1000.0);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 5000L));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, abort);
    // Curl calls Progress only while this option is 0; without it the abort flag would go unread.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // Curl keeps this pointer and does not copy the body. The explicit size lets the body
        // contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // A PUT sets its body even when it is empty, so that a length of zero is sent; creating a
        // bucket relies on this.
        if (!request.body.empty() || request.method == "PUT") {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    curl_slist* raw = nullptr;
    for (const auto& [name, value] : request.headers) {
        raw = curl_slist_append(raw, (name + ": " + value).c_str());
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    raw = curl_slist_append(raw, "Expect:");
    std::string signing;
    std::string userpwd;
    // Without both key parts the request goes out unsigned, as the identity calls do.
    if (request.credentials && !request.credentials->Empty()) {
        if (!request.credentials->sessionToken.empty()) {
            raw = curl_slist_append(raw,
                                    ("X-Amz-Security-Token: " + request.credentials->sessionToken).c_str());
        }
        signing = "aws:amz:" + request.region + ":" + request.service;
        userpwd = request.credentials->accessKeyId + ":" + request.credentials->secretKey;
        curl_easy_setopt(c, CURLOPT_AWS_SIGV4, signing.c_str());
        curl_easy_setopt(c, CURLOPT_USERPWD, userpwd.c_str());
    }
    // Curl uses the list without copying it, so its owner has to live past the perform call.
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(c);
    // The secret must not outlive the call in a buffer we own.
    std::fill(userpwd.begin(), userpwd.end(), '\0');
    if (code != CURLE_OK) {
        // Body and headers received before the failure stay in the response, so callers must go by
        // status or error, not by a body being there.
        response.error = abort != nullptr && abort->load() ? "stopped" : curl_easy_strerror(code);
        response.status = 0;
        return response;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return response;
}

} // namespace km
