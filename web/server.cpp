#include "web/server.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "web/background_work.h"
#include "web/connection_budget.h"

namespace tavrin::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

constexpr size_t MAX_HEADER = 16 << 10;
constexpr size_t MAX_REQUEST_LINE = 8 << 10;
// A message from a page is read this much at a time and dropped; one beyond
// MAX_SOCKET_MESSAGE closes the socket.
constexpr size_t READ_CHUNK = 4 << 10;
constexpr size_t MAX_SOCKET_MESSAGE = 4 << 20;
// Replies a page has not read yet; its next message waits until they are out.
constexpr size_t MAX_QUEUED_REPLIES = 16;
// How long stop() lets the pages answer the close before it ends the rest.
constexpr auto STOP_GRACE = std::chrono::milliseconds(300);
// A failed accept (no descriptor left) is tried again after this.
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(100);
// Descriptors kept from the connections' cap: the files read, the listener,
// the engine's and the log's, and a connection accepted past the cap, which
// holds one until it is closed.
constexpr size_t DESCRIPTOR_RESERVE = 64;
// How long a connection that is being closed still reads what its client sends.
constexpr auto LINGER = std::chrono::seconds(1);
// Requests whose work waits for the background thread, each holding its body
// (up to max_body): beyond this they are refused, so that memory stays bounded.
constexpr size_t MAX_WAITING_WORK = 16;
// After work on a body this large the heap it grew is given back.
constexpr size_t TRIM_AFTER = 256 << 10;
constexpr const char* BUSY = "the server is busy reading other PDN files: try again in a moment";

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// An open connection, so that stop() can end it.
class Connection {
public:
    virtual ~Connection() = default;
    // On the connection's own strand.
    virtual void shut_down() = 0;
    virtual asio::any_io_executor executor() = 0;
};

HttpRequest request_of(const Request& request, const http::request_parser<http::string_body>& parser) {
    HttpRequest head;
    head.method = std::string(request.method_string());
    head.target = std::string(request.target());
    head.host = std::string(request[http::field::host]);
    head.origin = std::string(request[http::field::origin]);
    head.content_type = std::string(request[http::field::content_type]);
    if (const auto tab = request.find(TAB_HEADER); tab != request.end()) head.tab = std::string(tab->value());
    head.chunked = request.count(http::field::transfer_encoding) > 0;
    head.content_length = parser.content_length().value_or(0);
    head.upgrade = websocket::is_upgrade(request);
    return head;
}

Response response_of(HttpResponse answer, unsigned version, bool keep_alive) {
    Response response{static_cast<http::status>(answer.status), version};
    response.set(http::field::server, "tavrin");
    if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
    for (const auto& [name, value] : answer.headers) response.set(name, value);
    response.body() = std::move(answer.body);
    response.keep_alive(keep_alive);
    response.prepare_payload();
    return response;
}

// glibc keeps the heap that a large file's reading grew, freed or not, and
// the server would stay at its largest for good.
void give_back_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

struct Server::Impl {
    Impl(EngineService& engine, std::string engine_name, const ServerLimits& server_limits, ServerLog server_log,
         GameStore* store, host::egdb::Database* database)
        : limits(server_limits),
          log(server_log),
          api(engine, std::move(engine_name), server_limits, std::move(server_log), store, database),
          budget(server_limits.max_connections != 0 ? server_limits.max_connections
                                                    : connection_cap(raise_descriptor_limit(), DESCRIPTOR_RESERVE)),
          acceptor(asio::make_strand(context)),
          grace(acceptor.get_executor()),
          retry(acceptor.get_executor()),
          work(MAX_WAITING_WORK) {}
    ~Impl() {
        // The connections still held by the context's handlers are destroyed
        // with it, after this: they must not ask for anything on the way.
        std::lock_guard lock(mutex);
        destroying = true;
    }

    void accept();
    // False when it cannot be kept (the cap, with nobody idle to close).
    bool add(const std::shared_ptr<Connection>& connection, bool idle);
    void remove(const Connection* connection);
    void set_idle(const Connection* connection, bool idle);
    void shut_down_all();

    const ServerLimits limits;
    const ServerLog log;
    Api api;
    std::mutex mutex;  // of the three below
    std::map<const Connection*, std::weak_ptr<Connection>> connections;
    ConnectionBudget budget;
    bool stopping = false;
    bool destroying = false;
    // Declared last, destroyed first: its handlers hold the connections.
    asio::io_context context;
    tcp::acceptor acceptor;
    asio::steady_timer grace;  // on the acceptor's strand, as is everything of the listener
    asio::steady_timer retry;
    // After the context: its pieces hold connections, and post to their strands.
    BackgroundWork work;
};

namespace {

// One page's WebSocket: the game's state at every change, one way. The
// page's actions come as POSTs, on connections of their own.
class SocketConnection : public Connection,
                         public SessionWatcher,
                         public std::enable_shared_from_this<SocketConnection> {
public:
    SocketConnection(tcp::socket&& socket, Server::Impl& server, std::shared_ptr<Session> session, Request request)
        : ws_(std::move(socket)), server_(server), session_(std::move(session)), request_(std::move(request)) {}
    ~SocketConnection() override { server_.remove(this); }

    void start() {
        if (!server_.add(shared_from_this(), false)) return;
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = server_.limits.header_time;
        timeout.idle_timeout = 2 * server_.limits.ping_time;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(MAX_SOCKET_MESSAGE);
        ws_.async_accept(request_, [self = shared_from_this()](error_code error) { self->on_accept(error); });
    }

    void state_changed() override {
        if (notified_.exchange(true)) return;
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            self->notified_ = false;
            self->state_due_ = true;
            self->flush();
        });
    }

    void shut_down() override {
        if (accepted_) return close_with(websocket::close_code::going_away, "the server is stopping");
        // Still in the handshake, which a close would cut across.
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }
    asio::any_io_executor executor() override { return ws_.get_executor(); }

private:
    void on_accept(error_code error) {
        if (error) return;
        accepted_ = true;
        request_ = {};
        const std::optional<std::string> tab = session_->watch(shared_from_this(), server_.limits.sockets_per_session);
        if (!tab) {
            const char* why = "this game is open in too many tabs";
            replies_.push_back(Api::error_message({"too_many_tabs"_kind, why}));
            close_with(CLOSE_TOO_MANY_TABS, why);
            return;
        }
        watching_ = true;
        replies_.push_back(Api::tab_message(*tab));
        state_due_ = true;
        flush();
        read();
    }

    // A page sends nothing on its socket; whatever comes is read, so that
    // the pings' answers and the close are seen, dropped, and each message
    // answered with the one refusal.
    void read() {
        if (replies_.size() >= MAX_QUEUED_REPLIES) {
            read_paused_ = true;
            return;
        }
        ws_.async_read_some(buffer_, READ_CHUNK,
                            [self = shared_from_this()](error_code error, size_t) { self->on_read(error); });
    }

    void on_read(error_code error) {
        if (error) return finish();
        buffer_.consume(buffer_.size());
        if (!ws_.is_message_done()) return read();
        replies_.push_back(Api::socket_refusal());
        flush();
        read();
    }

    // Sends what is due, one write at a time: replies first, then the state
    // as it is now (however many changes came meanwhile), then the close.
    void flush() {
        if (writing_ || closing_) return;
        if (replies_.empty() && state_due_ && !close_reason_) {
            state_due_ = false;
            if (session_->closed()) return close_with(CLOSE_GAME_DROPPED, "the game was dropped after a long pause");
            const uint64_t version = session_->version();
            if (version != sent_version_) {
                sent_version_ = version;
                replies_.push_back(Api::state_message(*session_));
            }
        }
        if (!replies_.empty()) {
            outgoing_ = std::move(replies_.front());
            replies_.pop_front();
            writing_ = true;
            ws_.text(true);
            ws_.async_write(asio::buffer(outgoing_),
                            [self = shared_from_this()](error_code error, size_t) { self->on_write(error); });
        } else if (close_reason_) {
            closing_ = true;
            ws_.async_close(*close_reason_, [self = shared_from_this()](error_code) { self->finish(); });
        }
    }

    void on_write(error_code error) {
        writing_ = false;
        if (error) return finish();
        flush();
        if (read_paused_ && replies_.size() < MAX_QUEUED_REPLIES) {
            read_paused_ = false;
            read();
        }
    }

    void close_with(std::uint16_t code, const char* why) {
        if (close_reason_) return;
        close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), why);
        flush();
    }

    // The page is gone: its game learns it, here and not in the destructor,
    // which may run while the game holds its own lock.
    void finish() {
        if (!watching_) return;
        watching_ = false;
        session_->unwatch(this);
    }

    websocket::stream<beast::tcp_stream> ws_;
    Server::Impl& server_;
    const std::shared_ptr<Session> session_;
    Request request_;  // the upgrade, until accepted
    beast::flat_buffer buffer_;
    std::deque<std::string> replies_;
    std::string outgoing_;
    bool writing_ = false;
    bool read_paused_ = false;
    bool state_due_ = false;
    bool accepted_ = false;
    bool watching_ = false;
    bool closing_ = false;
    std::optional<websocket::close_reason> close_reason_;
    uint64_t sent_version_ = 0;
    std::atomic<bool> notified_{false};
};

// One HTTP connection: reads a request at a time, each under a deadline,
// answers it and reads the next while the client keeps the connection.
class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(tcp::socket&& socket, Server::Impl& server)
        : stream_(std::move(socket)), server_(server), body_timer_(stream_.get_executor()) {}
    ~HttpConnection() override { server_.remove(this); }

    void start() {
        if (!server_.add(shared_from_this(), true)) return;
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
    }

    void shut_down() override {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }
    asio::any_io_executor executor() override { return stream_.get_executor(); }

private:
    void read_header() {
        parser_.emplace();
        parser_->header_limit(MAX_HEADER);
        // The length is judged by the routes, after the host and the type.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_after(server_.limits.header_time);
        server_.set_idle(this, true);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](error_code error, size_t) { self->on_header(error); });
    }

    void on_header(error_code error) {
        server_.set_idle(this, false);
        if (error == http::error::header_limit) {
            // The parser takes the request line as soon as it has come whole.
            const bool line = !parser_->get().target().empty();
            return send(
                Api::error_response(line ? 431 : 414,
                                    line ? host::Reason{"headers_too_large"_kind, "the request headers are too large"}
                                         : host::Reason{"request_line_too_long"_kind, "the request line is too long"}),
                false);
        }
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted || error == asio::error::connection_reset ||
            error == asio::error::eof)
            return close();
        if (error) return send(Api::error_response(400, {"bad_http_request"_kind, "bad request"}), false);
        const Request& request = parser_->get();
        head_ = request_of(request, *parser_);
        if (head_.target.size() > MAX_REQUEST_LINE)
            return send(Api::error_response(414, {"request_line_too_long"_kind, "the request line is too long"}),
                        false);
        if (auto refusal = server_.api.refuse_early(head_)) return send(std::move(*refusal));
        if (head_.upgrade) return upgrade();
        if (parser_->is_done()) return answer();
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            // A client such as curl waits for this before it sends a large body.
            auto go_on = std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            stream_.expires_after(server_.limits.body_time);
            return http::async_write(stream_, *go_on, [self = shared_from_this(), go_on](error_code failed, size_t) {
                if (failed) return self->close();
                self->read_body();
            });
        }
        read_body();
    }

    // The body has a deadline of its own, not the stream's: a stream that
    // times out closes its socket, and a late body is answered first.
    void read_body() {
        parser_->body_limit(server_.limits.max_body);
        stream_.expires_never();
        body_late_ = false;
        body_timer_.expires_after(server_.limits.body_time);
        body_timer_.async_wait([self = shared_from_this()](error_code error) {
            if (error) return;
            self->body_late_ = true;
            error_code ignored;
            self->stream_.socket().cancel(ignored);
        });
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code error, size_t) { self->on_body(error); });
    }

    void on_body(error_code error) {
        body_timer_.cancel();
        if (body_late_)
            return send(Api::error_response(408, {"body_late"_kind, "the request body did not come in time"}), false);
        if (error == http::error::body_limit)
            return send(Api::error_response(413, {"body_too_large"_kind, "the request body is too large"}), false);
        if (error) return close();
        head_.body = std::move(parser_->get().body());
        answer();
    }

    void answer() {
        if (!Api::takes_work(head_)) return send(server_.api.answer(head_));
        auto request = std::make_shared<HttpRequest>(std::move(head_));
        const bool posted = server_.work.post([self = shared_from_this(), strand = stream_.get_executor(),
                                               request]() mutable {
            HttpResponse response = self->server_.api.answer(*request);
            const bool large = request->body.size() >= TRIM_AFTER;
            request.reset();
            asio::post(strand, [self, response = std::move(response)]() mutable { self->send(std::move(response)); });
            if (large) give_back_memory();
        });
        if (!posted) send(Api::error_response(503, {"pdn_busy"_kind, BUSY}));
    }

    void upgrade() {
        HttpResponse refusal;
        auto session = server_.api.socket_session(head_, refusal);
        if (!session) return send(std::move(refusal));
        stream_.expires_never();
        std::make_shared<SocketConnection>(stream_.release_socket(), server_, std::move(session), parser_->release())
            ->start();
    }

    void send(HttpResponse answer, bool may_keep = true) {
        const bool header_read = parser_ && parser_->is_header_done();
        const unsigned version = header_read ? parser_->get().version() : 11;
        const bool keep = may_keep && !answer.close && header_read && parser_->get().keep_alive();
        response_ = response_of(std::move(answer), version, keep);
        // The answer to HEAD keeps the length of the body it leaves out.
        if (header_read && parser_->get().method() == http::verb::head) response_.body().clear();
        stream_.expires_after(server_.limits.header_time);
        http::async_write(stream_, response_, [self = shared_from_this(), keep](error_code error, size_t) {
            if (error || !keep) return self->close();
            self->read_header();
        });
    }

    // What the client may still send is read and dropped for a moment: bytes
    // left unread would make the system reset the connection, and the client
    // could lose the answer before it has read it.
    void close() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(LINGER);
        linger();
    }

    void linger() {
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](error_code error, size_t) {
            if (error) return self->stream_.close();
            self->linger();
        });
    }

    beast::tcp_stream stream_;
    Server::Impl& server_;
    asio::steady_timer body_timer_;
    bool body_late_ = false;
    char scratch_[4096];
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpRequest head_;
    Response response_;
};

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept(asio::make_strand(context), [this](error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (error) {
            // Out of descriptors, most likely: the connections open now must
            // end before another can be taken.
            retry.expires_after(ACCEPT_RETRY);
            retry.async_wait([this](error_code failed) {
                if (!failed) accept();
            });
            return;
        }
        std::make_shared<HttpConnection>(std::move(socket), *this)->start();
        accept();
    });
}

bool Server::Impl::add(const std::shared_ptr<Connection>& connection, bool idle) {
    std::lock_guard lock(mutex);
    const ConnectionBudget::Admission admission = budget.admit(connection.get(), idle);
    if (!admission.admitted) {
        asio::post(connection->executor(), [connection] { connection->shut_down(); });
        return false;
    }
    if (admission.close != nullptr) {
        // The connection idle the longest makes way: its client asks nothing.
        const auto old = connections.find(static_cast<const Connection*>(admission.close));
        if (old != connections.end())
            if (auto live = old->second.lock()) asio::post(live->executor(), [live] { live->shut_down(); });
    }
    connections.emplace(connection.get(), connection);
    if (stopping) asio::post(connection->executor(), [connection] { connection->shut_down(); });
    return true;
}

void Server::Impl::set_idle(const Connection* connection, bool idle) {
    std::lock_guard lock(mutex);
    budget.set_idle(connection, idle);
}

void Server::Impl::remove(const Connection* connection) {
    std::lock_guard lock(mutex);
    connections.erase(connection);
    budget.remove(connection);
    if (stopping && !destroying && connections.empty()) asio::post(acceptor.get_executor(), [this] { grace.cancel(); });
}

void Server::Impl::shut_down_all() {
    error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const auto& [key, connection] : connections)
            if (auto live = connection.lock()) open.push_back(std::move(live));
    }
    for (const auto& connection : open) asio::post(connection->executor(), [connection] { connection->shut_down(); });
    // A page that does not answer the close is not waited for long.
    grace.expires_after(STOP_GRACE);
    grace.async_wait([this](error_code) { context.stop(); });
    if (open.empty()) grace.cancel();
}

Server::Server(EngineService& engine, std::string engine_name, ServerLimits limits, ServerLog log, GameStore* store,
               host::egdb::Database* database)
    : impl_(std::make_unique<Impl>(engine, std::move(engine_name), limits, std::move(log), store, database)) {}

Server::~Server() = default;

int Server::bind(const std::string& host, int port, std::string& error) {
    error_code failure;
    tcp::resolver resolver(impl_->context);
    const auto found =
        resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, failure);
    if (failure || found.empty()) {
        error = "cannot listen on " + host + ": no such address";
        return 0;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), failure);
#if defined(_WIN32)
    // Windows would let a second server take the port over beside this one.
    using exclusive_address_use = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    if (!failure) acceptor.set_option(exclusive_address_use(true), failure);
#else
    // Only so that a restarted server need not wait for the old connections'
    // TIME_WAIT: Linux never lets two sockets listen on one port this way.
    if (!failure) acceptor.set_option(tcp::acceptor::reuse_address(true), failure);
#endif
    if (!failure) acceptor.bind(endpoint, failure);
    if (!failure) acceptor.listen(asio::socket_base::max_listen_connections, failure);
    if (failure) {
#if defined(_WIN32)
        // Windows also refuses so a port another program holds exclusively or has reserved.
        const bool in_use = failure == asio::error::address_in_use || failure == asio::error::access_denied;
#else
        const bool in_use = failure == asio::error::address_in_use;
#endif
        if (in_use) error = "port " + std::to_string(port) + " is in use: try --port 0";
        else if (failure == boost::system::errc::address_not_available)
            error = "cannot listen on " + host + ": not an address of this computer";
        else error = "cannot listen on " + host + " port " + std::to_string(port) + ": " + failure.message();
        error_code ignored;
        acceptor.close(ignored);
        return 0;
    }
    const int bound = acceptor.local_endpoint(failure).port();
    impl_->api.listen_at(host, bound);
    return bound;
}

void Server::run() {
    Impl& impl = *impl_;
    asio::dispatch(impl.acceptor.get_executor(), [&impl] {
        if (impl.acceptor.is_open()) impl.accept();
    });
    const auto serve = [&impl] {
        for (;;) {
            try {
                impl.context.run();
                return;
            } catch (const std::exception& failure) {
                impl.log.note(std::string("error: ") + failure.what());
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < impl.limits.threads; ++i) helpers.emplace_back(serve);
    serve();
    for (std::thread& helper : helpers) helper.join();
}

void Server::set_work_hook(std::function<void()> hook) { impl_->work.set_hook(std::move(hook)); }

void Server::stop() {
    Impl& impl = *impl_;
    asio::post(impl.acceptor.get_executor(), [&impl] { impl.shut_down_all(); });
}

}  // namespace tavrin::web
