#pragma once
// The drawing a DXF screen holds: the kept lines of the DXF file last read
// (DXFList), the vector entries made from them (VectorList) and the file's
// path (DxfPath), which Convert hands to DrawingImporter. The path changes
// only when a file has been read, so the drawing converted is always the
// one previewed.
#include <string>
#include <vector>

#include "common/dxf/dxfreader.h"
#include "common/dxf/vectoriser.h"
#include "common/files/screensetup.h"

namespace kinovar {

enum class DxfLoadStatus {
    Loaded,      // DXFList replaced, DxfPath set
    NoName,      // an empty name: nothing changes
    NotFound,    // a name holding "*", or no such file: nothing changes
    Unreadable,  // the file could not be read: nothing changes
};

class DxfDrawing {
public:
    // Reads the file into DXFList (every line with its spaces removed, from
    // the first entity keyword on).
    DxfLoadStatus load(const std::string& path);

    // Rebuilds VectorList from DXFList with the scale C / D and the radius
    // limit. With D = 0 VectorList is left as it was; after any other stop it
    // holds the entries made before it.
    VectoriseResult vectorise(const DrawSetup& setup, const RadiusLimit& radiusLimit);

    const std::string& DxfPath() const { return path_; }
    const DxfLines& DXFList() const { return kept_; }
    const std::vector<std::string>& VectorList() const { return entries_; }

private:
    std::string path_;
    DxfLines kept_;
    std::vector<std::string> entries_;
};

}  // namespace kinovar
