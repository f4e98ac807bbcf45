// Where a scan looks, on a scratch tree: four keys below a scratch key stand for the classes,
// machine, user and users roots; the folders and drives are this machine's.
#pragma once
#include "inspector/places.h"
#include "test_support.h"

namespace test {

class ScratchPlaces {
public:
    explicit ScratchPlaces(const ScratchKey& below);
    ~ScratchPlaces();
    ScratchPlaces(const ScratchPlaces&) = delete;
    ScratchPlaces& operator=(const ScratchPlaces&) = delete;

    inspector::Places places;
};

}  // namespace test
