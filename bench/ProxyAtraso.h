#pragma once
// A delaying TCP proxy on the loopback, for measuring over a network: it
// listens on a free port of 127.0.0.1 and forwards each connection to the
// server's Unix socket, holding every chunk of each direction for half the
// chosen round-trip time before delivering it. A request and its answer then
// cost that time more than on the local socket, as on a LAN or a VPN; what
// goes in one direction without waiting for an answer (a pipeline) pays it
// once.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class ProxyAtraso {
public:
    // destino: the path of the server's Unix socket (".../.s.PGSQL.5432").
    explicit ProxyAtraso(std::string destino) : destino_(std::move(destino))
    {
        std::signal(SIGPIPE, SIG_IGN);
        escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (escuta_ < 0)
            throw std::runtime_error("proxy: socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 16) != 0)
            throw std::runtime_error(std::string("proxy: bind/listen: ") + std::strerror(errno));
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        aceita_ = std::thread([this] { aceita(); });
    }
    ~ProxyAtraso()
    {
        parar_ = true;
        aceita_.join();
        std::lock_guard<std::mutex> l(m_);
        for (std::thread& t : sentidos_)
            t.join();
        for (int fd : abertos_)
            ::close(fd);
        ::close(escuta_);
    }
    ProxyAtraso(const ProxyAtraso&) = delete;
    ProxyAtraso& operator=(const ProxyAtraso&) = delete;

    int porta() const { return porta_; }
    // The round trip's cost in milliseconds (half of it each way).
    void atraso(double ms) { meioUs_ = static_cast<long long>(ms * 500.0); }

private:
    using Relogio = std::chrono::steady_clock;

    void aceita()
    {
        while (!parar_) {
            pollfd p{escuta_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (cliente < 0)
                continue;
            const int um = 1;
            ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            const int servidor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un u{};
            u.sun_family = AF_UNIX;
            std::strncpy(u.sun_path, destino_.c_str(), sizeof u.sun_path - 1);
            if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
                ::close(cliente);
                if (servidor >= 0)
                    ::close(servidor);
                continue;
            }
            std::lock_guard<std::mutex> l(m_);
            abertos_.push_back(cliente);
            abertos_.push_back(servidor);
            sentidos_.emplace_back([this, cliente, servidor] { encaminha(cliente, servidor); });
            sentidos_.emplace_back([this, cliente, servidor] { encaminha(servidor, cliente); });
        }
    }

    // One direction: what arrives from de is written to para once its time is due.
    void encaminha(int de, int para)
    {
        std::deque<std::pair<Relogio::time_point, std::string>> fila;
        bool fim = false;
        char buf[65536];
        while (!parar_ && !(fim && fila.empty())) {
            auto espera = std::chrono::microseconds(100000);
            if (!fila.empty())
                espera = std::max(std::chrono::microseconds(0),
                                  std::chrono::duration_cast<std::chrono::microseconds>(fila.front().first - Relogio::now()));
            pollfd p{de, short(fim ? 0 : POLLIN), 0};
            const timespec ts{static_cast<time_t>(espera.count() / 1000000), static_cast<long>(espera.count() % 1000000) * 1000};
            if (::ppoll(&p, 1, &ts, nullptr) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(de, buf, sizeof buf);
                if (n <= 0)
                    fim = true;
                else
                    fila.emplace_back(Relogio::now() + std::chrono::microseconds(meioUs_.load()), std::string(buf, size_t(n)));
            }
            const auto agora = Relogio::now();
            while (!fila.empty() && fila.front().first <= agora) {
                const std::string& s = fila.front().second;
                for (size_t feito = 0; feito < s.size();) {
                    const ssize_t n = ::write(para, s.data() + feito, s.size() - feito);
                    if (n <= 0) {
                        fila.clear();
                        fim = true;
                        break;
                    }
                    feito += size_t(n);
                }
                if (!fila.empty())
                    fila.pop_front();
            }
        }
        ::shutdown(para, SHUT_WR);
    }

    std::string destino_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<long long> meioUs_{0};
    std::thread aceita_;
    std::mutex m_;
    std::vector<std::thread> sentidos_;
    std::vector<int> abertos_;
};

}  // namespace bench
