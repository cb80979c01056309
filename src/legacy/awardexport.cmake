# The award-information export (logic and window), included from
# src/CMakeLists.txt.
add_library(vemb_awardexport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/awardexport.cpp ${CMAKE_CURRENT_LIST_DIR}/awardexport.h
)
target_link_libraries(vemb_awardexport PUBLIC vemb_export vemb_shared vemb_datawindows vemb_runtime)

add_library(vemb_awardexport_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/awardexportwindows.cpp ${CMAKE_CURRENT_LIST_DIR}/ui/awardexportwindows.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/w_sjdc_dfjlxx.cpp ${CMAKE_CURRENT_LIST_DIR}/ui/w_sjdc_dfjlxx.h
)
target_link_libraries(vemb_awardexport_ui PUBLIC vemb_awardexport vemb_export_ui vemb_app_ui vemb_shared_ui vemb_runtime_ui)
