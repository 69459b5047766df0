#!/usr/bin/perl
# What the service's sandbox lets a program do, tried from inside it: run by a unit that has
# the license service's sandbox and runs this in place of the server. One line per try into
# OUT: "NAME yes" when it worked, "NAME no: ERROR" when not.
#
#   perl sandbox_probe.pl OUT MARK PORT
use strict;
use warnings;
use Socket;

my ($out, $mark, $port) = @ARGV;
open(my $report, '>', $out) or die "$out: $!";

sub tried {
    my ($name, $ok) = @_;
    print $report $ok ? "$name yes\n" : "$name no: $!\n";
}

# A file in /dev/shm, which the test looks for in the system's own.
tried('shm', open(my $shm, '>', "/dev/shm/$mark"));
close($shm) if $shm;

# The system bus.
socket(my $bus, AF_UNIX, SOCK_STREAM, 0) or die "socket: $!";
tried('system-bus', connect($bus, pack_sockaddr_un('/run/dbus/system_bus_socket')));

# Ports: a TCP port as the server binds one, a UDP port it never needs.
socket(my $tcp, AF_INET, SOCK_STREAM, 0) or die "socket: $!";
tried('tcp-bind', bind($tcp, pack_sockaddr_in($port, INADDR_LOOPBACK)));
socket(my $udp, AF_INET, SOCK_DGRAM, 0) or die "socket: $!";
tried('udp-bind', bind($udp, pack_sockaddr_in($port, INADDR_LOOPBACK)));

# Datagrams to this machine, as its clients send them.
socket(my $near, AF_INET, SOCK_DGRAM, 0) or die "socket: $!";
tried('send-loopback', defined send($near, 'x', 0, pack_sockaddr_in(9, INADDR_LOOPBACK)));
close($report);
