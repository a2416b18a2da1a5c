// A program outside the tree: loads a GIF file through the installed package
// and prints the package's version and the file's frame count.
#include <gifsmith/gif/gifsmith.h>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_count FILE.gif\n");
    return 2;
  }
  try {
    gif::TGIFImage image;
    image.LoadFromFile(argv[1]);
    std::printf("gifsmith %s: %d frames\n", GIFSMITH_VERSION, int(image.GetImages()->GetCount()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "frame_count: %s\n", e.what());
    return 1;
  }
  return 0;
}
