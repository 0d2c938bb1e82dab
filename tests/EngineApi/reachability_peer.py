"""Prints the internet reachability this machine's interfaces give, read apart from the engine's code.

2 when some interface other than the loopback is up and running and holds an IPv4 address (its
SIOCGIFADDR answer) or an IPv6 address (/proc/net/if_inet6); else 0. Standard library only.
"""
import fcntl
import socket
import struct

SIOCGIFFLAGS = 0x8913
SIOCGIFADDR = 0x8915
IFF_UP = 0x1
IFF_LOOPBACK = 0x8
IFF_RUNNING = 0x40


def flags_of(sock, name):
    request = struct.pack("16sh", name.encode()[:15], 0)
    return struct.unpack("16sh", fcntl.ioctl(sock, SIOCGIFFLAGS, request))[1] & 0xFFFF


def has_ipv4(sock, name):
    try:
        fcntl.ioctl(sock, SIOCGIFADDR, struct.pack("256s", name.encode()[:15]))
        return True
    except OSError:
        return False


def ipv6_interfaces():
    try:
        with open("/proc/net/if_inet6") as f:
            return {line.split()[5] for line in f if line.strip()}
    except OSError:
        return set()


def main():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        with_ipv6 = ipv6_interfaces()
        for _, name in socket.if_nameindex():
            flags = flags_of(sock, name)
            if flags & IFF_LOOPBACK or not (flags & IFF_UP and flags & IFF_RUNNING):
                continue
            if has_ipv4(sock, name) or name in with_ipv6:
                print(2)
                return
    print(0)


if __name__ == "__main__":
    main()
