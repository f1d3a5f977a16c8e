# The decoders of the fuzz build. TOVRIN_FUZZ_DECODERS names the prefix that
# scripts/fuzz-decoders fills with libpng, giflib and libjpeg-turbo built with
# the targets' instrumentation; the targets then link those and nothing else,
# so that libFuzzer sees the branches inside the decoders. Empty: the system's.
set(TOVRIN_FUZZ_DECODERS "" CACHE PATH "Prefix of the instrumented decoders for the fuzz targets")

# A search made for another prefix (or for the system's) is forgotten, or the
# libraries found then would stay.
if(NOT "${TOVRIN_FUZZ_DECODERS}" STREQUAL "${TOVRIN_FUZZ_DECODERS_SEARCHED}")
  foreach(found IN ITEMS PNG_PNG_INCLUDE_DIR PNG_LIBRARY_RELEASE PNG_LIBRARY_DEBUG
                         GIF_INCLUDE_DIR GIF_LIBRARY JPEG_INCLUDE_DIR JPEG_LIBRARY_RELEASE JPEG_LIBRARY_DEBUG)
    unset(${found} CACHE)
  endforeach()
  set(TOVRIN_FUZZ_DECODERS_SEARCHED "${TOVRIN_FUZZ_DECODERS}" CACHE INTERNAL "")
endif()

if(TOVRIN_FUZZ_DECODERS)
  if(NOT EXISTS "${TOVRIN_FUZZ_DECODERS}/decoders.stamp")
    message(FATAL_ERROR "No instrumented decoders in ${TOVRIN_FUZZ_DECODERS}: run scripts/fuzz-decoders")
  endif()
  list(PREPEND CMAKE_PREFIX_PATH "${TOVRIN_FUZZ_DECODERS}")
  find_package(PNG REQUIRED)
  find_package(GIF REQUIRED)
  find_package(JPEG REQUIRED)
  # One header or library from the system would put an uninstrumented decoder
  # back silently, or mix one version's header with another's code.
  foreach(found IN ITEMS PNG_PNG_INCLUDE_DIR PNG_LIBRARY_RELEASE GIF_INCLUDE_DIR GIF_LIBRARY
                         JPEG_INCLUDE_DIR JPEG_LIBRARY_RELEASE)
    cmake_path(IS_PREFIX TOVRIN_FUZZ_DECODERS "${${found}}" NORMALIZE inside)
    if(NOT inside)
      message(FATAL_ERROR "${found} is ${${found}}, not in ${TOVRIN_FUZZ_DECODERS}")
    endif()
  endforeach()
  message(STATUS "Fuzz targets: the instrumented decoders in ${TOVRIN_FUZZ_DECODERS}")
endif()
