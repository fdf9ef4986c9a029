#pragma once
// The update's asynchronous transfers, run to their end on the test's own thread: each
// with a network manager of its own, in an event loop that turns until the transfer's end.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <optional>

#include "update/http_client.hpp"
#include "update/package_download.hpp"

namespace brisane::testing {

// Starts a transfer with `start(network, on_end)` and waits for its outcome.
template <typename Result, typename Start>
Outcome<Result> run_to_end(Start start) {
    QNetworkAccessManager network;
    std::optional<Outcome<Result>> result;
    QEventLoop loop;
    start(network, [&](const Outcome<Result>& outcome) {
        result = outcome;
        loop.quit();
    });
    if (!result) loop.exec();
    return *result;
}

inline Outcome<std::string> get_body(const std::string& url, const HttpSettings& settings,
                                     std::size_t max_bytes) {
    return run_to_end<std::string>([&](QNetworkAccessManager& network, auto on_end) {
        http_get_body(network, url, settings, max_bytes, on_end);
    });
}

inline Outcome<std::monostate> get(const std::string& url, const HttpSettings& settings,
                                   HttpReceiver receiver) {
    return run_to_end<std::monostate>([&](QNetworkAccessManager& network, auto on_end) {
        receiver.on_end = on_end;
        http_get(network, url, settings, receiver);
    });
}

inline Outcome<std::monostate> download(const PackageReference& package,
                                        const std::filesystem::path& file,
                                        const HttpSettings& settings, DownloadProgress progress) {
    return run_to_end<std::monostate>([&](QNetworkAccessManager& network, auto on_end) {
        download_package(network, package, file, settings, progress, on_end);
    });
}

}  // namespace brisane::testing
