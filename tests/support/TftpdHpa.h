#pragma once
// Real TFTP servers from the system's packages, started and stopped by the
// tests on loopback:
//  - TftpdHpa: tftpd-hpa's in.tftpd on 127.0.0.1 and a free port (or a
//    given loopback address and port), with a
//    fresh root folder that its user "nobody" may write to. in.tftpd sets
//    its user and groups for every request, which only root may do: run by
//    an ordinary user, the project's own loopback server
//    (scripts/demo_printer.py) stands in and says so on standard error.
//  - DnsmasqTftp: dnsmasq's read-only TFTP server. It always listens on
//    port 69, so it runs inside a network namespace of the test's own (see
//    runInOwnNetworkNamespace), where that port is free by construction.

#include "support/TempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel::test {

class TftpdHpa {
public:
    static constexpr const char* kBinary = "/usr/sbin/in.tftpd";
    // Whether a server can be started: in.tftpd as root, else python3 and
    // the project's own server.
    static bool available();
    // Whether in.tftpd serves here (only as root).
    static bool real();

    // Starts the server on 127.0.0.1 and a free port; throws
    // std::runtime_error when it cannot.
    TftpdHpa();
    // Starts the server on a loopback `address` and the given port (several
    // servers share one port on 127.0.0.2, 127.0.0.3, ...); throws when it
    // cannot, for instance when the port is taken there.
    TftpdHpa(const std::string& address, std::uint16_t port);
    ~TftpdHpa();
    TftpdHpa(const TftpdHpa&) = delete;
    TftpdHpa& operator=(const TftpdHpa&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string path(const std::string& name) const { return root_.file(name); }
    // A file the server may serve; `replaceable`: one a write may replace
    // too, as a printer's parameter file (tftpd-hpa writes only over files
    // every user may write).
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes,
             bool replaceable = false) const;
    [[nodiscard]] std::vector<std::uint8_t> get(const std::string& name) const;

private:
    TempDir root_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

class DnsmasqTftp {
public:
    static constexpr const char* kBinary = "/usr/sbin/dnsmasq";
    static constexpr std::uint16_t kPort = 69;
    static bool available();

    // Starts dnsmasq serving `root` on 127.0.0.1:69 of the calling thread's
    // network namespace; throws std::runtime_error when it cannot.
    explicit DnsmasqTftp(const std::string& root);
    ~DnsmasqTftp();
    DnsmasqTftp(const DnsmasqTftp&) = delete;
    DnsmasqTftp& operator=(const DnsmasqTftp&) = delete;

private:
    pid_t pid_ = -1;
};

// Runs `body` in a fresh network namespace with its loopback up and waits
// for it: as root on a new thread of this process; as an ordinary user in a
// child process that made a user namespace of its own first, where it is
// root, and whose failures are reported here as one. False with a reason
// when the namespace could not be made.
bool runInOwnNetworkNamespace(const std::function<void()>& body, std::string* why);

// Makes a folder readable and writable by every user (servers drop to nobody).
void openToEveryone(const std::string& folder);

// A UDP port free on 127.0.0.1 at the time of the call.
std::uint16_t freeUdpPort();

} // namespace qel::test
