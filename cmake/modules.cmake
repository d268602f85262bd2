# The layers of the core, in building order. Each line names the module, its folder and the
# modules and libraries it uses; a folder includes only headers of the layers it names (and of the
# layers those build on).
vermaline_module(base base)
vermaline_module(platform platform vermaline_base PkgConfig::LIBEXIF Threads::Threads)
vermaline_module(codecs codecs vermaline_platform ZLIB::ZLIB JPEG::JPEG PkgConfig::LIBDEFLATE PkgConfig::LIBLZMA
                 PkgConfig::LIBZSTD PkgConfig::LIBWEBP)
vermaline_module(color color vermaline_platform PkgConfig::LCMS2)
vermaline_module(readers readers vermaline_codecs vermaline_color ZLIB::ZLIB JPEG::JPEG PkgConfig::LIBEXIF)
vermaline_module(reduce reduce vermaline_platform)
vermaline_module(gif gif vermaline_readers vermaline_reduce)
vermaline_module(writers writers vermaline_gif ZLIB::ZLIB PkgConfig::LIBDEFLATE)
# The PNG writer's row filters run over every byte of an image: vectorised, they cost a fraction
# of deflate instead of as much again.
set_source_files_properties(${CMAKE_SOURCE_DIR}/writers/png_output.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
vermaline_module(formats formats vermaline_readers vermaline_gif)
