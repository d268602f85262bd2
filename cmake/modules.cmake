# The folders of the core after the platform layer, in building order. Each line names the
# module, its folder and the modules it uses.
vermaline_module(tiffwriter tiffwriter vermaline_platform)
vermaline_module(reduce reduce vermaline_platform)
vermaline_module(gif gif vermaline_platform vermaline_reduce)
vermaline_module(color color vermaline_platform)
vermaline_module(formats formats vermaline_platform vermaline_color vermaline_gif)
vermaline_module(codecs codecs vermaline_platform PkgConfig::LIBDEFLATE PkgConfig::LIBLZMA PkgConfig::LIBZSTD
                 PkgConfig::LIBWEBP)
vermaline_module(readers formats/readers vermaline_formats vermaline_codecs vermaline_color)
# The format registry's table names the reader classes.
target_link_libraries(vermaline_formats PUBLIC vermaline_readers)
vermaline_module(app app vermaline_platform vermaline_tiffwriter vermaline_formats vermaline_gif PkgConfig::LIBDEFLATE)
# The PNG writer's row filters run over every byte of an image: vectorised, they cost a fraction
# of deflate instead of as much again.
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/png_output.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
