/*
 * Answers reachability questions by asking the kernel's routing table over a fresh rtnetlink
 * socket per lookup, and watches for routing changes on a long-lived subscribed socket. A lookup
 * builds a RouteRequest, exchange sends it and reads the replies, and flagsOfRoute turns a route
 * message into flags. A literal address asks for one route, while the default-route case dumps all
 * routes and keeps the first main-table default. The watch hands its socket to a run loop, whose
 * callback drains the queue and calls `changed` once per burst; dropping the returned handle
 * removes it from the loop and closes the socket.
 */
#include "platform/system/RouteReachabilitySource.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

namespace {

// NLMSG_OK without its mix of signed and unsigned comparisons: the message's header and its whole
// length lie within the `left` bytes received.
bool messageFits(const nlmsghdr* message, int left)
{
    // The header size is checked first, so nlmsg_len is read only when a whole header is present;
    // a message claiming less than its header, or more than what is left, ends the walk.
    return left >= int(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr) && int64_t(message->nlmsg_len) <= left;
}

// Each recv reads up to 32 KiB; a dump longer than that arrives over several recv calls.
constexpr size_t kReceiveBufferSize = 32 * 1024;

// Owns a descriptor and closes it once; a negative one means socket() failed, and nothing is
// closed.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Header, route message and attribute space in one contiguous buffer, so that nlmsg_len can count
// all three; the 64 bytes hold the single address attribute, at most RTA_LENGTH(16) = 20 bytes.
struct RouteRequest {
    nlmsghdr header;
    rtmsg route;
    char attributes[64];
};

// Appends at the aligned end of the message and grows nlmsg_len: for IPv4 the 28 header bytes
// become 28 + RTA_ALIGN(RTA_LENGTH(4)) = 36. The caller keeps the total within the attributes
// array.
void addAttribute(RouteRequest& request, unsigned short type, const void* data, size_t length)
{
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(attribute), data, length);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

// What a route message says: nothing, or the flags of a usable route.
SCNetworkReachabilityFlags flagsOfRoute(const nlmsghdr* message)
{
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
    // Unreachable, prohibit, blackhole and any other route types give no flags.
    if (route->rtm_type != RTN_UNICAST && route->rtm_type != RTN_LOCAL) return 0;
    bool hasGateway = false;
    int length = int(RTM_PAYLOAD(message));
    for (const rtattr* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        // A gateway, or RTA_VIA for a next hop of another family, puts the address beyond a
        // router, so IsDirect is withheld.
        if (attribute->rta_type == RTA_GATEWAY || attribute->rta_type == RTA_VIA) hasGateway = true;
    }
    SCNetworkReachabilityFlags flags = kSCNetworkReachabilityFlagsReachable;
    if (route->rtm_type == RTN_LOCAL) flags |= kSCNetworkReachabilityFlagsIsLocalAddress;
    if (!hasGateway) flags |= kSCNetworkReachabilityFlagsIsDirect;
    return flags;
}

bool isDefaultRoute(const nlmsghdr* message)
{
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
    // A destination length of 0 covers every address; defaults in other tables, and non-unicast
    // ones, are skipped.
    return route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN && route->rtm_type == RTN_UNICAST;
}

// Sends the request and reads the replies until the kernel is done. `onRoute` sees every route
// message; the answer is false when the exchange itself failed (an error reply other than "no route").
template <class OnRoute>
std::optional<bool> exchange(RouteRequest& request, OnRoute onRoute)
{
    Socket socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socket.valid()) return std::nullopt;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;
    std::vector<char> buffer(kReceiveBufferSize);
    // A dump ends only with NLMSG_DONE, possibly several recv calls later; a single-route request
    // ends after its first message.
    const bool dump = request.header.nlmsg_flags & NLM_F_DUMP;
    for (;;) {
        const ssize_t received = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (received < 0) {
            // A signal interrupted the wait; read again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        int left = int(received);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); messageFits(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE) return true;
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                // Error 0 is an acknowledgement, not a failure.
                if (error->error == 0) return true;
                // No route to the address: an answer, not a failure.
                if (error->error == -ENETUNREACH || error->error == -EHOSTUNREACH || error->error == -EACCES ||
                    error->error == -EINVAL)
                    return true;
                return std::nullopt;
            }
            // Other message types in a dump are skipped.
            if (message->nlmsg_type == RTM_NEWROUTE) onRoute(message);
            if (!dump) return true;
        }
    }
}

std::optional<SCNetworkReachabilityFlags> lookUpAddress(const SCNetworkReachabilityAddress& address)
{
    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.route.rtm_family = static_cast<unsigned char>(address.family);
    // Any family other than AF_INET is taken as 16-byte IPv6, giving a prefix of 32 or 128 bits,
    // so the lookup is for that exact address.
    const size_t length = address.family == AF_INET ? 4 : 16;
    request.route.rtm_dst_len = static_cast<unsigned char>(length * 8);
    addAttribute(request, RTA_DST, address.bytes.data(), length);
    SCNetworkReachabilityFlags flags = 0;
    // Stays 0 when no route message arrives, so a "no route" error yields empty flags rather than
    // no answer.
    auto done = exchange(request, [&](const nlmsghdr* message) { flags = flagsOfRoute(message); });
    if (!done) return std::nullopt;
    return flags;
}

std::optional<SCNetworkReachabilityFlags> lookUpDefaultRoute()
{
    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // AF_UNSPEC with NLM_F_DUMP lists routes of every family and table; isDefaultRoute filters
    // them below.
    request.route.rtm_family = AF_UNSPEC;
    SCNetworkReachabilityFlags flags = 0;
    auto done = exchange(request, [&](const nlmsghdr* message) {
        // The first default route found speaks; an IPv4 one is listed before IPv6 ones.
        if (flags == 0 && isDefaultRoute(message)) flags = flagsOfRoute(message);
    });
    if (!done) return std::nullopt;
    return flags;
}

// A socket subscribed to the kernel's news of links, addresses and routes, watched by a run loop.
class ChangeWatch {
public:
    ChangeWatch(std::shared_ptr<NSRunLoop> loop, int fd) : loop_(std::move(loop)), socket_(fd) {}
    // Removes the descriptor from the loop in the body, before socket_ is destroyed and closes it,
    // so the loop never watches a closed descriptor.
    ~ChangeWatch() { loop_->removeFileDescriptor(socket_.fd()); }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    int fd() const { return socket_.fd(); }

    // Reads everything queued (one burst of changes); false when nothing was there.
    bool drain() const
    {
        char buffer[kReceiveBufferSize];
        bool any = false;
        for (;;) {
            // MSG_DONTWAIT ends the loop with EAGAIN once the queue is empty, instead of blocking
            // the run loop; the contents are not read, only whether anything arrived.
            const ssize_t received = ::recv(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (received > 0) {
                any = true;
                continue;
            }
            if (received < 0 && errno == EINTR) continue;
            // An overrun (ENOBUFS) lost messages, which is itself news of a change.
            if (received < 0 && errno == ENOBUFS) {
                any = true;
                continue;
            }
            return any;
        }
    }

private:
    std::shared_ptr<NSRunLoop> loop_;
    Socket socket_;
};

}  // namespace

std::optional<SCNetworkReachabilityFlags> RouteReachabilitySource::flagsFor(
    const std::optional<SCNetworkReachabilityAddress>& address)
{
    // An address asks the kernel for that one route; no address reads the default route.
    return address ? lookUpAddress(*address) : lookUpDefaultRoute();
}

std::shared_ptr<void> RouteReachabilitySource::watchChanges(const std::shared_ptr<NSRunLoop>& loop,
                                                            std::function<void()> changed)
{
    // Nonblocking as well, so a read on this socket cannot stall the loop.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return nullptr;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto watch = std::make_shared<ChangeWatch>(loop, fd);
    std::weak_ptr<ChangeWatch> weak = watch;
    // The callback holds only a weak pointer, so the returned handle alone keeps the watch alive;
    // once that handle is dropped, a late callback finds nothing and does nothing.
    loop->addFileDescriptor(fd, [weak, changed = std::move(changed)] {
        auto self = weak.lock();
        if (self && self->drain()) changed();
    });
    return watch;
}
