# The award-information export's tests, included from tests/CMakeLists.txt.
vemb_add_tests(vemb_awardexport_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/awardexport_test.cpp ${CMAKE_CURRENT_LIST_DIR}/award_support.h
          ${CMAKE_CURRENT_LIST_DIR}/awardwindow_test.cpp
  LIBS vemb_awardexport_ui vemb_dbadmin)
target_include_directories(vemb_awardexport_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# An export and a re-export from start to end under Xvfb, for looking at by
# eye (tools/award-run); not a test.
add_executable(vemb_award_run ${CMAKE_CURRENT_LIST_DIR}/award_run.cpp ${CMAKE_CURRENT_LIST_DIR}/award_support.h)
target_link_libraries(vemb_award_run PRIVATE vemb_testsupport vemb_awardexport_ui)
target_include_directories(vemb_award_run PRIVATE ${CMAKE_CURRENT_LIST_DIR})
