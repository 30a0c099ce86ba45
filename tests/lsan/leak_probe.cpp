// SPDX-License-Identifier: MIT
// Leaks the buffer of an SDL_LoadWAV on purpose: the leak suppressions must
// still let LeakSanitizer report it.

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                    2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0};
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 2;
  std::fwrite(header, 1, sizeof header, file);
  std::fwrite("\0\0\0\0", 1, 4, file);
  std::fclose(file);
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(argv[1], &spec, &data, &length) == nullptr) return 2;
  data = nullptr;  // the leak
  std::remove(argv[1]);
  return 0;
}
