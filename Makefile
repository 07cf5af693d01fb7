# A thin front over CMake: `make run` builds and starts the browser on the sample catalogue,
# `make test` builds and runs every test. CI=true turns warnings into errors.
# What the machine lacks comes from Debian through .ci/install-deps, which the targets below
# run as their first step (through sudo when not root): `make run` needs only a compiler and
# CMake, `make test` everything the tests use.
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR := $(if $(filter true,$(CI)),ON,OFF)
CMAKE_FLAGS := -DCATBROWSE_WERROR=$(WERROR) $(CMAKE_EXTRA)

.PHONY: all build full-build run test asan-test web lint bench format format-check clean

all: build

# catmake is built where its libraries are found (CATBROWSE_CATMAKE=AUTO): the browser alone
# needs none of them.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run:
	bash .ci/install-deps --browser
	$(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target catbrowse
	cd examples && exec "$(abspath $(BUILD))/app/catbrowse"

full-build:
	bash .ci/install-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCATBROWSE_CATMAKE=ON -DCATBROWSE_CATFIND=ON
	cmake --build $(BUILD) -j $(JOBS)

# Every test, catmake's included: its libraries are installed first and required.
test: full-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang.
asan-test:
	bash .ci/install-deps --libraries
	CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCATBROWSE_SANITIZE=ON -DCATBROWSE_BENCH=OFF \
		-DCATBROWSE_CATMAKE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	CATBROWSE_SANITIZED=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The web build: the same program compiled by Debian's emscripten over the page layer
# (platform/web), and the sample catalogue made a page: $(WEB_BUILD)/page/ holds index.html,
# catbrowse.js and catalogue.js, openable from file:// as they are (cmake/web_build.cmake).
web:
	bash .ci/install-deps --web
	cmake -DSOURCE=$(CURDIR) -DBINARY=$(abspath $(WEB_BUILD)) -DWERROR=$(WERROR) -P cmake/web_build.cmake

# Static analysis of the product code; every suppression in the code says why. The include
# graph against its table of allowed edges: no cycle, screens on the console model alone, the
# tools side by side, the terminal and signals in the terminal layer's tty and signals alone.
# The page layer's bridge (page.cpp) is built by emscripten alone; the rest of it natively too.
PRODUCT_SOURCES = $(wildcard platform/*.cpp platform/terminal/*.cpp catalogue/*.cpp ui/*.cpp \
                            app/*.cpp authoring/*.cpp catcheck/*.cpp catmake/*.cpp catfind/*.cpp \
                            catweb/*.cpp) \
                  $(filter-out platform/web/page.cpp,$(wildcard platform/web/*.cpp))
lint: full-build
	python3 .ci/check-includes
	clang-tidy -p $(BUILD) --quiet $(PRODUCT_SOURCES)
	cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
		--inline-suppr -I. --quiet --error-exitcode=1 platform catalogue ui app authoring catcheck catmake \
		catfind catweb

bench: build web
	$(BUILD)/bench/catalogue_scan
	python3 bench/terminal_bench.py --binary $(BUILD)/app/catbrowse
	python3 bench/catcheck_bench.py --binary $(BUILD)/catcheck/catcheck
	python3 bench/catmake_bench.py --binary $(BUILD)/catmake/catmake
	python3 bench/catfind_bench.py --binary $(BUILD)/catfind/catfind
	python3 bench/slow_link_bench.py --binary $(BUILD)/app/catbrowse
	/usr/bin/python3 bench/web_bench.py --page $(WEB_BUILD)/page --catweb $(BUILD)/catweb/catweb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
