# For match runners and testing frameworks that build with make: "make EXE=path" builds the
# optimised engine through CMake and copies it to path (orvan by default).
EXE ?= orvan
BUILD_DIR ?= build-make

.PHONY: all
all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DORVAN_BUILD_TESTS=OFF -DORVAN_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR) -j4 --target orvan
	cp $(BUILD_DIR)/orvan $(EXE)
