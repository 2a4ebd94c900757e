// The inward address ranges at their edges: each range's first and last
// address and the addresses just outside it, IPv4, IPv6 and IPv4-mapped
// IPv6, with the kind the after-crawl guard gives ("" for an outside
// address). Both guards of requests a page can name are held to it.
#pragma once

#include <string_view>

namespace zelto::testkit {

struct InwardEdge {
  std::string_view address;
  std::string_view kind;
};

inline constexpr InwardEdge INWARD_EDGES[] = {
    // 0.0.0.0/8 and 127.0.0.0/8: this computer.
    {"0.0.0.0", "loopback"},
    {"0.255.255.255", "loopback"},
    {"1.0.0.0", ""},
    {"126.255.255.255", ""},
    {"127.0.0.0", "loopback"},
    {"127.255.255.255", "loopback"},
    {"128.0.0.0", ""},
    // 10.0.0.0/8
    {"9.255.255.255", ""},
    {"10.0.0.0", "private"},
    {"10.255.255.255", "private"},
    {"11.0.0.0", ""},
    // 172.16.0.0/12: Docker's networks among them.
    {"172.15.255.255", ""},
    {"172.16.0.0", "private"},
    {"172.17.0.1", "private"},
    {"172.31.255.255", "private"},
    {"172.32.0.0", ""},
    // 192.168.0.0/16
    {"192.167.255.255", ""},
    {"192.168.0.0", "private"},
    {"192.168.255.255", "private"},
    {"192.169.0.0", ""},
    // 169.254.0.0/16, the cloud metadata address among them.
    {"169.253.255.255", ""},
    {"169.254.0.0", "link-local"},
    {"169.254.169.254", "link-local"},
    {"169.254.255.255", "link-local"},
    {"169.255.0.0", ""},
    // ::1 and ::
    {"::", "loopback"},
    {"::1", "loopback"},
    {"::2", ""},
    // fc00::/7
    {"fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", ""},
    {"fc00::", "unique-local"},
    {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "unique-local"},
    {"fe00::", ""},
    // fe80::/10
    {"fe7f:ffff:ffff:ffff:ffff:ffff:ffff:ffff", ""},
    {"fe80::", "link-local"},
    {"febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "link-local"},
    {"fec0::", ""},
    // ::ffff:0:0/96, each IPv4 range's edges again.
    {"::ffff:127.0.0.0", "loopback"},
    {"::ffff:127.255.255.255", "loopback"},
    {"::ffff:128.0.0.0", ""},
    {"::ffff:9.255.255.255", ""},
    {"::ffff:10.0.0.0", "private"},
    {"::ffff:10.255.255.255", "private"},
    {"::ffff:11.0.0.0", ""},
    {"::ffff:172.15.255.255", ""},
    {"::ffff:172.16.0.0", "private"},
    {"::ffff:172.31.255.255", "private"},
    {"::ffff:172.32.0.0", ""},
    {"::ffff:192.167.255.255", ""},
    {"::ffff:192.168.0.0", "private"},
    {"::ffff:192.168.255.255", "private"},
    {"::ffff:192.169.0.0", ""},
    {"::ffff:169.253.255.255", ""},
    {"::ffff:169.254.0.0", "link-local"},
    {"::ffff:169.254.255.255", "link-local"},
    {"::ffff:169.255.0.0", ""},
    // Public addresses of both families.
    {"93.184.216.34", ""},
    {"2606:4700::1", ""},
    {"2001:db8::1", ""},
};

}  // namespace zelto::testkit
