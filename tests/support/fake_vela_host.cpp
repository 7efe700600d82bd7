/*
 * Test double for the drawer's host. Each lookup first appends a line describing the request to
 * `asked`, then answers from the map the test filled.
 */
#include "support/fake_vela_host.h"

namespace {

// Gives a default-constructed value, a null image or an empty string, for a key that was not set.
template <typename Map, typename Key>
typename Map::mapped_type Lookup(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

QString FakeVelaHost::Handle(const QImage& image) {
    // Handles start at 0x100 and rise with the map's size; the eleventh image gets 0x10a, written
    // "0x10a".
    const quint32 handle = 0x100 + quint32(handles.size());
    handles[handle] = image;
    return QStringLiteral("0x%1").arg(handle, 0, 16);
}

QImage FakeVelaHost::ResourcePicture(VelaResourceKind kind, int id) {
    asked.push_back(
        QStringLiteral("%1 %2").arg(kind == VelaResourceKind::Icon ? "icon" : "bitmap").arg(id));
    return Lookup(resources, std::make_pair(kind, id));
}

QImage FakeVelaHost::FilePicture(const QString& path) {
    asked.push_back("file " + path);
    return Lookup(files, path);
}

QImage FakeVelaHost::HandlePicture(quint32 handle) {
    asked.push_back(QStringLiteral("handle 0x%1").arg(handle, 0, 16));
    return Lookup(handles, handle);
}

QString FakeVelaHost::ResourceString(int id) {
    asked.push_back(QStringLiteral("string %1").arg(id));
    return Lookup(strings, id);
}

bool FakeVelaHost::OpenAddress(const QString& address) {
    opened.push_back(address);
    return opens;
}
