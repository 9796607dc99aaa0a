// Loads one picture file the way the windows or the converter do, for measuring the time
// and memory a single load takes from outside (scripts/load-bounds runs it under
// /usr/bin/time):
//
//   mosaikon_loadprobe whole FILE    the kit's whole-picture load, then the load dialog's
//                                    drawing of it in every size mode
//   mosaikon_loadprobe stream FILE   the converter's load, drawn while it is decoded
//
// Prints "loaded WxH" or "refused"; exit status 0 either way, 2 on a usage error.
#include "load/ImageKit.h"
#include "load/InputPicture.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    using namespace mosaikon;
    if (argc != 3 || (std::strcmp(argv[1], "whole") != 0 && std::strcmp(argv[1], "stream") != 0)) {
        std::fprintf(stderr, "usage: %s whole|stream FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[2];
    bool ok = false;
    int width = 0;
    int height = 0;
    if (std::strcmp(argv[1], "whole") == 0) {
        KitImage image;
        ok = image.Load(path, kFormatNone);
        if (ok) {
            width = image.Width();
            height = image.Height();
            Picture pane;
            DrawPicture(image, pane, kSizeFit, false, 0, 0);
            DrawPicture(image, pane, kSizeFit, true, 0, 0);
            DrawPicture(image, pane, kSizeOriginal, false, 0, 0);
        }
    } else {
        Picture pane;
        LoadedPicture loaded;
        ok = LoadInputPicture(path, kFormatNone, pane, kSizeFit, true, 0, 0, loaded);
        width = loaded.width;
        height = loaded.height;
    }
    if (ok)
        std::printf("loaded %dx%d\n", width, height);
    else
        std::printf("refused\n");
    return 0;
}
