// The any-hit stage of an attempt whose entry points are its commons'.
