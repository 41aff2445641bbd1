/*
 * Talks to a server on the loopback address in three ways: one blocking exchange on a fresh
 * connection, a bare socket that sends bytes as given, and a WebSocket with a thread of its own.
 * The WebSocket connects and shakes hands on the caller's thread; from then on the io thread does
 * the reads, writes and close, and callers post their work to it. What arrives goes through a
 * queue under a mutex to the waiting caller. A failed connect is not thrown but shows as an empty
 * answer or a false result.
 */
#include "tests/web/test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tavrin::web::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

const tcp::endpoint server_at(int port) {
    return {asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)};
}

std::string lower(std::string text) {
    // tolower takes an int that must fit an unsigned char, so a byte above 127 may not reach it as
    // a negative char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void set_receive_timeout(tcp::socket& socket, std::chrono::milliseconds limit) {
    timeval time{};
    // The limit is split because tv_usec must stay below a million: 1500 ms becomes 1 s and 500000
    // us.
    time.tv_sec = static_cast<time_t>(limit.count() / 1000);
    time.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
}

}  // namespace

std::string HttpAnswer::header(const std::string& name) const {
    const auto at = headers.find(lower(name));
    return at == headers.end() ? "" : at->second;
}

HttpAnswer http_call(int port, const HttpCall& call) {
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect(server_at(port), error);
    if (error) return {};
    set_receive_timeout(socket, std::chrono::seconds(30));
    http::request<http::string_body> request{http::string_to_verb(call.method), call.target, 11};
    // A host given by the call changes only the header; the connection still goes to the loopback
    // address.
    request.set(http::field::host, call.host.empty() ? "127.0.0.1:" + std::to_string(port) : call.host);
    if (call.method == "POST") request.set(http::field::content_type, call.content_type);
    // Set last, so a header of the call replaces the Host or Content-Type above, and of two with
    // one name the later stays.
    for (const auto& [name, value] : call.headers) request.set(name, value);
    request.body() = call.body;
    // Derives Content-Length from the body, so it has to come after the body is set.
    request.prepare_payload();
    http::write(socket, request, error);
    if (error) return {};
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // 64 << 20 is 67108864 bytes; a longer body makes the read fail and the answer come back with
    // status 0.
    parser.body_limit(64 << 20);
    http::read(socket, buffer, parser, error);
    if (error) return {};
    HttpAnswer answer;
    answer.status = static_cast<int>(parser.get().result_int());
    for (const auto& field : parser.get())
        answer.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    answer.body = parser.get().body();
    return answer;
}

std::string raw_exchange(int port, const std::string& request, std::chrono::milliseconds limit) {
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect(server_at(port), error);
    if (error) return {};
    set_receive_timeout(socket, limit);
    asio::write(socket, asio::buffer(request), error);
    std::string answer;
    char buffer[4096];
    // Ends only when a read brings no bytes and an error, the server's close included. The length
    // is passed to append because the buffer has no terminator and may hold zero bytes.
    for (size_t got; (got = socket.read_some(asio::buffer(buffer), error)) > 0 || !error;) answer.append(buffer, got);
    return answer;
}

RawConnection::RawConnection(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        // Marks the connection as failed: send then returns false and the destructor closes
        // nothing.
        socket_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
}

bool RawConnection::send(const std::string& bytes) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
    // would end the test process. A partial send counts as failure too.
    return socket_ >= 0 &&
           ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

struct TestSocket::Link {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    std::deque<std::string> outgoing;  // on the io thread only
    bool writing = false;

    std::mutex mutex;  // of the four below
    std::condition_variable arrived;
    std::deque<Json> messages;
    bool closed = false;
    websocket::close_reason reason;

    void read() {
        ws.async_read(buffer, [this](beast::error_code error, size_t) {
            std::lock_guard lock(mutex);
            if (error) {
                closed = true;
                reason = ws.reason();
            } else {
                // Text that is not JSON becomes a discarded value instead of an exception on the
                // io thread.
                messages.push_back(Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
                buffer.consume(buffer.size());
            }
            arrived.notify_all();
            // Starting the next read under the lock cannot deadlock, as its handler never runs
            // inside the call. After an error no read follows, which lets io.run() return.
            if (!error) read();
        });
    }

    void write() {
        // A stream allows one write at a time, so messages queue and each completion starts the
        // next. The front stays in the deque until its write is done because the buffer points
        // into it; push_back does not move it.
        if (writing || outgoing.empty()) return;
        writing = true;
        ws.async_write(asio::buffer(outgoing.front()), [this](beast::error_code, size_t) {
            outgoing.pop_front();
            writing = false;
            write();
        });
    }
};

TestSocket::TestSocket(int port, const std::string& id) : link_(std::make_unique<Link>()) {
    beast::error_code error;
    beast::get_lowest_layer(link_->ws).connect(server_at(port), error);
    if (error) return;
    websocket::stream_base::timeout timeout = websocket::stream_base::timeout::suggested(beast::role_type::client);
    // This limit covers the closing handshake as well, so the destructor's join does not hang on a
    // server that leaves the close unanswered.
    timeout.handshake_timeout = std::chrono::seconds(5);
    link_->ws.set_option(timeout);
    link_->ws.handshake("127.0.0.1:" + std::to_string(port), "/api/sessions/" + id + "/socket", error);
    if (error) return;
    connected_ = true;
    // The read is pending before the thread starts; with no work, run() would return at once.
    link_->read();
    thread_ = std::thread([link = link_.get()] { link->io.run(); });
}

TestSocket::~TestSocket() {
    if (!thread_.joinable()) return;
    // Posted because the stream is not thread-safe. The join then keeps the link alive until the
    // last handler has run.
    asio::post(link_->io, [link = link_.get()] {
        if (link->ws.is_open()) link->ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
    });
    thread_.join();
}

void TestSocket::send(const std::string& text) {
    asio::post(link_->io, [link = link_.get(), text] {
        link->outgoing.push_back(text);
        link->write();
    });
}

std::optional<Json> TestSocket::next(std::chrono::milliseconds limit) {
    std::unique_lock lock(link_->mutex);
    // Messages that came before the close are still handed out; nullopt follows once the queue is
    // empty.
    if (!link_->arrived.wait_for(lock, limit, [this] { return !link_->messages.empty() || link_->closed; }) ||
        link_->messages.empty())
        return std::nullopt;
    Json message = std::move(link_->messages.front());
    link_->messages.pop_front();
    return message;
}

std::optional<Json> TestSocket::next_of(const std::string& kind, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // One deadline covers the skipped messages too: with a limit of 30 s, a wrong kind after
        // 10 s leaves 20 s for the rest.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto message = next(left);
        if (!message) return std::nullopt;
        if (message->value("kind", "") == kind) return message;
    }
}

bool TestSocket::wait_closed(std::chrono::milliseconds limit) {
    std::unique_lock lock(link_->mutex);
    // Any failed read sets the flag, so this also returns true after drop().
    return link_->arrived.wait_for(lock, limit, [this] { return link_->closed; });
}

int TestSocket::close_code() {
    std::lock_guard lock(link_->mutex);
    // Stays 0 until a close frame has been received and the read has ended.
    return link_->reason.code;
}

std::string TestSocket::close_reason() {
    std::lock_guard lock(link_->mutex);
    return std::string(link_->reason.reason.data(), link_->reason.reason.size());
}

void TestSocket::drop() {
    asio::post(link_->io, [link = link_.get()] {
        beast::error_code ignored;
        // Closing the socket makes the pending read fail, which marks the link closed and wakes
        // the waiters.
        beast::get_lowest_layer(link->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(link->ws).socket().close(ignored);
    });
}

}  // namespace tavrin::web::testing
