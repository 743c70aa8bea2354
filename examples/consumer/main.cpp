// Reads an object-stream file with the engine's registered classes and prints
// one line per top-level object: its place, its type, and whether it is an
// object read before (a back-reference).
//
// It names only the root class: every other class in the stream is created
// by the factory its own folder registered inside libnorvo.
#include "core/Exception.h"
#include "object/FileStream.h"
#include "object/Object.h"
#include "object/Serializer.h"

#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: norvo-consumer FILE\n");
        return 2;
    }
    try {
        norvo::stream::FileStream stream(argv[1], norvo::stream::FileStream::Mode::READ);
        const auto serializer = norvo::core::Serializer::withRegisteredFactories();
        std::map<const norvo::core::Serializable*, int> seen;
        int index = 0;
        while (stream.available() > 0) {
            const norvo::core::Serializable* object =
                norvo::core::readObject(*serializer, norvo::core::Object::sType, nullptr, stream);
            if (object == nullptr) {
                std::printf("%d: none\n", index);
            } else if (const auto earlier = seen.find(object); earlier != seen.end()) {
                std::printf("%d: %s, object %d again\n", index, object->getType().getName(), earlier->second);
            } else {
                seen.emplace(object, index);
                std::printf("%d: %s\n", index, object->getType().getName());
            }
            ++index;
        }
        std::printf("%d object(s)\n", index);
        return 0;
    } catch (const ::core::Exception& error) {
        std::fprintf(stderr, "norvo-consumer: %s: %s\n", argv[1], error.getMessage().c_str());
        return 1;
    }
}
