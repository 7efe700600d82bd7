/*
 * Keeps a process-wide table from numeric handles to pictures, guarded by one mutex so Add, Remove
 * and Find can run from any thread. Handles count up from 0x1000 and are never reused while the
 * counter lasts.
 */
#include "htmlbox/vela_image_handles.h"

#include <QHash>
#include <QMutex>

namespace {

struct Registry {
    QMutex mutex;
    QHash<quint32, QImage> images;
    quint32 next = 0x1000;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

quint32 CVelaImageHandles::Add(const QImage& image) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    // After the counter wraps past the largest value, 0 is skipped, since 0 stands for no handle.
    quint32 handle = r.next++;
    if (handle == 0) handle = r.next++;
    r.images.insert(handle, image);
    return handle;
}

void CVelaImageHandles::Remove(quint32 handle) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    r.images.remove(handle);
}

QImage CVelaImageHandles::Find(quint32 handle) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    // An unknown handle gives a default-constructed, null QImage.
    return r.images.value(handle);
}
