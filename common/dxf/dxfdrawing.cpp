/*
 * Reads a DXF file into kept lines, which vectorise can turn into entries repeatedly without
 * reading the file again.
 */
#include "common/dxf/dxfdrawing.h"

#include "common/files/textfile.h"

namespace kinovar {

DxfLoadStatus DxfDrawing::load(const std::string& path)
{
    if (path.empty())
        return DxfLoadStatus::NoName;
    if (path.find('*') != std::string::npos || !fileExists(path))
        return DxfLoadStatus::NotFound;
    auto bytes = readFileBytes(path);
    if (!bytes)
        return DxfLoadStatus::Unreadable;
    // Members change only once the read has succeeded, so lines and path stay a pair; the old
    // entries remain until vectorise runs.
    kept_ = readDxf(std::move(*bytes)).lines;
    path_ = path;
    return DxfLoadStatus::Loaded;
}

VectoriseResult DxfDrawing::vectorise(const DrawSetup& setup, const RadiusLimit& radiusLimit)
{
    VectoriseResult result = vectoriseDxf(kept_, setup.C, setup.D, radiusLimit);
    if (result.status != VectoriseStatus::ZeroLength)
        entries_ = result.entries;
    return result;
}

}  // namespace kinovar
