#!/usr/bin/env python3
"""Writes the page's files into a C++ source, so that 62811cli serves them
from its own binary: each as a path, a media type and its bytes.

    embed_assets.py OUTPUT_CPP PATH|TYPE|FILE...
"""
import sys


def main(output, assets):
    with open(output, "w") as out:
        out.write("// Made by embed_assets.py from src/serve/page: do not edit.\n")
        out.write('#include "serve/page_assets.h"\n\nnamespace qvd::serve {\n\nnamespace {\n')
        rows = []
        for n, asset in enumerate(assets):
            path, media, name = asset.split("|", 2)
            data = open(name, "rb").read()
            out.write("const unsigned char Asset%d[] = {" % n)
            for i, byte in enumerate(data):
                out.write(("\n" if i % 24 == 0 else "") + "%d," % byte)
            out.write("0};\n")
            rows.append('    {"%s", "%s", reinterpret_cast<const char*>(Asset%d), %d},\n'
                        % (path, media, n, len(data)))
        out.write("}  // namespace\n\nconst PageAsset PageAssets[] = {\n%s};\n" % "".join(rows))
        out.write("const std::size_t PageAssetCount = %d;\n\n}  // namespace qvd::serve\n" % len(rows))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
