// Little-endian integers of the wire, whatever the host's byte order.
#pragma once

#include <cstdint>

void put_u16le(uint16_t value, unsigned char* bytes);
void put_u32le(uint32_t value, unsigned char* bytes);
uint16_t get_u16le(const unsigned char* bytes);
uint32_t get_u32le(const unsigned char* bytes);
